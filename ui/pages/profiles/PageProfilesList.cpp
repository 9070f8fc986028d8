// The profiles page's list: filled from the profiles folder, the cursor's row, and a row's
// changed application or auto-activation written back into its profile.
#include "ui/pages/profiles/PageProfiles.h"

#include "core/CplData.h"
#include "core/IniDocument.h"
#include "profiles/ProfileStore.h"
#include "ui/pages/profiles/PageProfilesGrid.h"
#include "ui/pages/profiles/ProfilesModel.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

#include <utility>
#include <vector>

void TfmnoxQuivraCplProfiles::LoadProfiles() {
    // The hook is re-decided at the end, and the watcher is told only when that changes its
    // state: switching it off would drop the windows it has already queued (the load runs
    // inside an activation, so those are the rest of the batch that caused it). Nothing here
    // runs the event loop, so no notification arrives while the list is half filled.
    loading_ = true;
    bool anyAutoPower = false;
    autoProcList_.clear();
    std::vector<TProfilesModel::Row> rows;
    for (const TProfileListEntry& entry : TProfileStore::ListProfiles(core_.PathToProfiles)) {
        TProfilesModel::Row row;
        row.Use = core_.Profile.IsCurrentProfileFile(entry.FilePath);
        row.Name = entry.Name;
        row.Application = entry.Application;
        row.AutoPower = entry.AutoPower;
        if (row.AutoPower) {
            autoProcList_.append(row.Application.toUpper());
            anyAutoPower = true;
        }
        rows.push_back(std::move(row));
    }
    cdProfilesGrid->SetRows(std::move(rows));
    const int currentRow = cdProfilesGrid->FindCurrent();
    // The cursor goes to the current profile's row. Without one it does not move from where
    // filling the list left it: each appended row takes the cursor, so it is on the last.
    const int cursor = currentRow >= 0 ? currentRow : cdProfilesGrid->rowCount() - 1;
    if (cursor >= 0)
        wwDBGrid1->setCurrentIndex(cdProfilesGrid->index(cursor, TProfilesModel::Name));
    cdProfilesGridAfterScroll();
    loading_ = false;
    SetHook(anyAutoPower);
    // The windows that were already open when the hook first went on count as just created,
    // once. Checked after this load (and the show or action it belongs to) has finished: an
    // activation reloads the list and may ask the save question.
    if (hookActive_ && !autoProfilesLoaded_) {
        autoProfilesLoaded_ = true;
        QTimer::singleShot(0, this, [this] { LoadAutoProfiles(); });
    }
}

void TfmnoxQuivraCplProfiles::cdProfilesGridAfterScroll() {
    const int row = CurrentRow();
    const bool enable = row >= 0 && !cdProfilesGrid->RowAt(row).Use &&
                        cdProfilesGrid->RowAt(row).Name != QLatin1String("Default");
    acRenameProfile->setEnabled(enable);
    acDeleteProfile->setEnabled(enable);
    wwDBGrid1->viewport()->update();
}

int TfmnoxQuivraCplProfiles::CurrentRow() const {
    const QModelIndex index = wwDBGrid1->currentIndex();
    return index.isValid() && index.row() < cdProfilesGrid->rowCount() ? index.row() : -1;
}

QString TfmnoxQuivraCplProfiles::ProfileFile(const QString& name) const {
    return core_.PathToProfiles + name + QStringLiteral(".ini");
}

QString TfmnoxQuivraCplProfiles::CurrentProfileFile() const {
    return core_.Profile.CurrentProfile ? core_.Profile.CurrentProfile->FileName() : QString();
}

void TfmnoxQuivraCplProfiles::PostRow(int row, const QString& application, bool autoPower) {
    cdProfilesGrid->SetRow(row, application, autoPower);
    if (loading_)
        return;
    const TProfilesModel::Row& r = cdProfilesGrid->RowAt(row);
    const QString file = ProfileFile(r.Name);
    const bool current = file == CurrentProfileFile();
    core::IniDocument other;
    if (!current) {
        QString error;
        // A file that exists but cannot be read is not overwritten with only these two values.
        if (!other.LoadFile(file, &error) && QFileInfo::exists(file)) {
            core_.ShowMessage(error);
            return;
        }
    }
    core::IniDocument& doc = current ? *core_.Profile.CurrentProfile : other;
    bool changed = false;
    if (doc.ReadString(TProfileStore::kCommon, TProfileStore::kApplication, QString()) !=
        r.Application) {
        doc.WriteString(TProfileStore::kCommon, TProfileStore::kApplication, r.Application);
        changed = true;
    }
    if (doc.ReadBool(TProfileStore::kCommon, TProfileStore::kAutoPower, false) != r.AutoPower) {
        doc.WriteBool(TProfileStore::kCommon, TProfileStore::kAutoPower, r.AutoPower);
        changed = true;
    }
    if (current) {
        // Reaches the file with the core's next save.
        core_.SetProfileChanged(core_.ProfileChanged() || changed);
    } else if (changed) {
        QString error;
        if (!other.SaveFile(file, &error))
            core_.ShowMessage(error);
    }
}

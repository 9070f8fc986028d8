/*
 * Sends portal calls that answer through a Request object and routes each Response signal to its
 * pending entry, keyed by request path. Send() makes a token, predicts the path from our unique
 * bus name, stores the entry with its deadline, then calls; one subscription to every Response
 * from the service feeds OnResponseMessage, which hands a matching signal to Answer(). The call's
 * reply confirms the predicted path, moves the entry to a path the portal chose, or fails it;
 * Responses on paths not yet known are parked in early_. Errors and expired deadlines go to fail_,
 * while requests that wait for the user never expire and call waitForUser_ instead.
 */
#include "platform/dbus/PortalRequests.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>

namespace platform::portal {

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalRequests::PortalRequests(QDBusConnection bus, QString service, QString path,
                               QString interface, int answerTimeoutMs,
                               std::function<void(const QString&)> fail,
                               std::function<void()> waitForUser, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), service_(std::move(service)), path_(std::move(path)),
      interface_(std::move(interface)), answerTimeoutMs_(answerTimeoutMs), fail_(std::move(fail)),
      waitForUser_(std::move(waitForUser)) {
    // Every request's answer, whichever request object it comes on (see Send()).
    bus_.connect(service_, QString(), kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(OnResponseMessage(QDBusMessage)));
}

void PortalRequests::OnResponseMessage(const QDBusMessage& signal) {
    const auto it = pending_.find(signal.path());
    // Unknown path: only paths under our own request folder (RequestPath with an empty token) are
    // parked, and none after Forget(true).
    if (it == pending_.end()) {
        // Perhaps the answer on a request object the portal named itself, before its call
        // returned that name: kept (a few) until then.
        if (signal.path().startsWith(RequestPath(QString())) && !stopped_) {
            // At most 8 are parked; the map is ordered by path, so the one dropped is the path
            // that sorts first, not the oldest.
            if (early_.size() >= 8)
                early_.erase(early_.begin());
            early_[signal.path()] = signal;
        }
        return;
    }
    // Moved out and erased before the handler runs, so a handler that sends or forgets requests
    // cannot touch this entry, and a second Response on the same path finds nothing.
    const Pending request = std::move(it->second);
    pending_.erase(it);
    Answer(request, signal);
}

void PortalRequests::Answer(const Pending& request, const QDBusMessage& signal) {
    // Anything but (response, results) is not an answer we can read: reading it as one would
    // take the program down with it.
    if (signal.signature() != QLatin1String("ua{sv}")) {
        fail_(QStringLiteral("the desktop portal answered %1 with an unexpected reply (%2)")
                  .arg(request.what, Signature(signal)));
        return;
    }
    const QVariantList args = signal.arguments();
    const uint response = args.at(0).toUInt();
    // A request waiting for the user gets every response code, refusals included, and never
    // reaches fail_.
    if (request.anyAnswer) {
        QVariantMap results;
        // The a{sv} arrives as a QDBusArgument and is demarshalled into the map here.
        args.at(1).value<QDBusArgument>() >> results;
        request.anyAnswer(response, results);
        return;
    }
    if (response != 0) {
        fail_(QStringLiteral("the desktop portal refused %1 (response %2)")
                  .arg(request.what)
                  .arg(response));
        return;
    }
    QVariantMap results;
    args.at(1).value<QDBusArgument>() >> results;
    request.handler(results);
}

QString PortalRequests::Signature(const QDBusMessage& message) {
    return message.signature().isEmpty() ? QStringLiteral("no arguments")
                                         : QStringLiteral("signature %1").arg(message.signature());
}

QString PortalRequests::NoAnswer(const QString& what) const {
    return QStringLiteral("the desktop portal did not answer %1 within %2 ms")
        .arg(what)
        .arg(answerTimeoutMs_);
}

// The portal answers requests with a Response signal on a path made of our unique name and a
// token of ours (every such signal is subscribed from the start, so no answer is missed).
QString PortalRequests::RequestPath(const QString& token) const {
    // A unique name ":1.42" becomes "1_42" (colon dropped, dots replaced), giving
    // ".../request/1_42/quivra7".
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void PortalRequests::Forget(bool stop) {
    // Stopping is for good: a later Forget(false) keeps stopped_ set.
    stopped_ = stopped_ || stop;
    pending_.clear();
    early_.clear();
}

void PortalRequests::ForgetWaiting() {
    // erase returns the next iterator, so the loop walks on while removing.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it->second.anyAnswer ? pending_.erase(it) : std::next(it);
}

void PortalRequests::Send(const QString& what, const QString& method, QVariantList arguments,
                          Handler handler, AnyAnswer anyAnswer) {
    // Tokens count up per object (quivra1, quivra2, ...), so each request gets its own path.
    const QString token = QStringLiteral("quivra%1").arg(++tokens_);
    const QString path = RequestPath(token);
    // Precondition: the last argument is the options map; the token is added to it.
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    // Shared so the timer lives as long as its entry, also after the entry moves to another path;
    // erasing the entry destroys the timer and its connection.
    auto deadline = std::make_shared<QTimer>();
    deadline->setSingleShot(true);
    const int id = ++requests_;
    const bool waitsForUser = static_cast<bool>(anyAnswer);
    // Found by id, not path, because the entry may have moved to a path the portal named.
    connect(deadline.get(), &QTimer::timeout, this, [this, what, id, waitsForUser] {
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [id](const auto& entry) { return entry.second.id == id; });
        if (it == pending_.end())
            return;
        // For a request waiting for the user the entry stays; only waitForUser_ is told.
        if (waitsForUser) {
            waitForUser_();
            return;
        }
        pending_.erase(it);
        fail_(NoAnswer(what));
    });
    pending_[path] = Pending{id, what, std::move(handler), deadline, std::move(anyAnswer)};
    // A request that waits for the user is let wait once the portal has taken it.
    if (!waitsForUser)
        deadline->start(answerTimeoutMs_);
    QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, interface_, method);
    call.setArguments(arguments);
    // The method call has its own timeout, apart from the Response deadline.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerTimeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path, what](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                auto it = pending_.find(path);
                if (it == pending_.end())
                    return; // answered already, or given up
                const QDBusMessage reply = w->reply();
                QString problem;
                if (w->isError() && (w->error().type() == QDBusError::NoReply ||
                                     w->error().type() == QDBusError::Timeout))
                    problem = NoAnswer(what);
                else if (w->isError())
                    problem = QStringLiteral("the desktop portal refused %1 (%2)")
                                  .arg(what, w->error().message());
                else if (reply.signature() != QLatin1String("o"))
                    problem = QStringLiteral("the desktop portal answered %1 with an "
                                             "unexpected reply (%2)")
                                  .arg(what, Signature(reply));
                // Any failed call removes the entry, so a later Response on its path is ignored or
                // parked.
                if (!problem.isEmpty()) {
                    pending_.erase(it);
                    fail_(problem);
                    return;
                }
                // The deadline of a request waiting for the user starts only now, once the portal
                // has taken it.
                if (it->second.anyAnswer)
                    it->second.deadline->start(answerTimeoutMs_);
                // An older portal may answer on a request object of its own naming.
                const QString handle = reply.arguments().at(0).value<QDBusObjectPath>().path();
                // Moved only when the portal named a different, unused path; a Response already
                // parked for that path is answered at once, otherwise the entry waits there.
                if (handle != path && !handle.isEmpty() && pending_.count(handle) == 0) {
                    Pending request = std::move(it->second);
                    pending_.erase(it);
                    const auto early = early_.find(handle);
                    if (early == early_.end()) {
                        pending_[handle] = std::move(request);
                    } else {
                        const QDBusMessage signal = early->second;
                        early_.erase(early);
                        Answer(request, signal);
                    }
                }
            });
}

} // namespace platform::portal

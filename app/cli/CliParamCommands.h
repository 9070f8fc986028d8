#pragma once
// The commands of quivractl on the tracker's parameter block: params (read and print it) and set
// (change fields as the parameters page writes them, then read back).

#include "devicelink/ParamBlock.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace cli {

class Session;

// NAME=VALUE of `set`, checked against the page's fields.
struct Assignment {
    const ynq::FieldInfo* field;
    int value;
};

// Reads `args` as NAME=VALUE pairs into `out`. False with a one-line message in `error` when
// there is none, one is not NAME=VALUE, names no parameter or holds no whole number.
bool ParseAssignments(const QStringList& args, std::vector<Assignment>& out, QString& error);

int Params(Session& s);
int Set(Session& s);

} // namespace cli

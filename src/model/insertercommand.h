#pragma once

#include "model/ticlass.h"

#include <QString>
#include <QStringList>

// The outside program, document or address an inserter item opens, with its arguments.
struct InserterLaunch
{
    QString target;
    QStringList arguments;
};

// What a placeholder of the parameters stands for. A null value makes its use a problem,
// worded by missing.
struct InserterPlaceholder
{
    const StrStoreW *value = nullptr; // not owned
    const char16_t *missing = u"";
};

// Expands an item's program and parameters. The parameters are cut into arguments first
// (blanks separate, double quotes group), and only then do "%1" (the document) and "%2" (the
// selection) and "%%" get their values, so a file name or a selected text is always one
// whole argument and never passes through a shell. With the item's kPathsMustExist flag a
// value that is no existing file is a problem. False with the last problem met.
[[nodiscard]] bool buildInserterLaunch(const ticlass::tiextraclass &extra,
                                       const InserterPlaceholder &document,
                                       const InserterPlaceholder &selection, InserterLaunch &launch,
                                       StrStoreW &problem);

// Opens an address, or a document with the user's program for it, or starts a program with
// its argument list, through the desktop launcher; false when nothing started.
[[nodiscard]] bool startInserterLaunch(const InserterLaunch &launch);

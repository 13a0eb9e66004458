#pragma once

#include "batchjob/runoutputs.h"

#include <string>
#include <vector>

// Names an output of a headless run may not take because another output, or another report
// kept in the same folder, writes a file of that name: found before the run, so that no run
// ends by refusing a file the other one wrote (or writes over it).

// The message for the first output named like a file another output of the run writes beside
// itself: the record of a log or summary (".run.log.written"), the report's list of pages
// (".site.html.pages") or lock (".site.html.lock"), or one of the report's pages or its
// stylesheet copy ("site1.html", "site_MLR.html", "site.css"); empty when none is.
std::u16string outputNamedLikeAnothersFile(const std::vector<RunFile> &outputs);

// The message for the first output that bears the name of a file of another report kept in
// its folder, or whose report pages would bear that report's name ("r.html" writes its page 1
// as "r1.html", report "r1.html"'s own name); empty when none does. The reports a folder keeps
// show by their lists of pages and their lock files there.
std::u16string outputNamedLikeAnotherReportsFile(const std::vector<RunFile> &outputs);

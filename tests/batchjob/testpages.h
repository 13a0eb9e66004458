#pragma once

// Pages the batch tests check: one with nothing to report, one with errors (a report part of its
// own, and a run over it ends with 1).
inline const char *const kCleanPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>"
    "<body><p>fine</p></body></html>\n";
inline const char *const kBadPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>"
    "<body><p>one <foo>two</foo> &bogus; <b>three</p></body></html>\n";

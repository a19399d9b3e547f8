#pragma once

#include <QString>

#include <source_location>

// Diagnostic output of the records, configuration and storage code: the console only, never
// the log file. Callers never pass secrets; records with secrets go through secret_redaction.h.
// Like diag(), a line goes through Qt's message handler under the area of the calling file.
void recordsDiag(const QString &line, std::source_location where = std::source_location::current());

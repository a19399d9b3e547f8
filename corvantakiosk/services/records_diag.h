#pragma once

#include <QString>

// Diagnostic output of the records, configuration and storage code: the console only, never
// the log file. Callers never pass secrets; records with secrets go through secret_redaction.h.
void recordsDiag(const QString &line);

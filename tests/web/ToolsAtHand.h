#pragma once

#include <QObject>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <optional>

// Tests of real programs the build does not make (a browser, Prometheus) run where those are
// installed. Elsewhere they are skipped with the exit code ctest counts as a skip, and said to
// be; under the full gate (SPECTRUMSCOPE_FULL_GATE=1) a missing one fails the test.
inline constexpr int SkippedExitCode = 77;

inline std::optional<int> exitUnlessInstalled(const QStringList &programs, const char *package)
{
    QStringList missing;
    for (const QString &program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing.append(program);
    if (missing.isEmpty())
        return std::nullopt;
    if (qEnvironmentVariable("SPECTRUMSCOPE_FULL_GATE") == QStringLiteral("1")) {
        std::fprintf(stderr, "%s missing (%s): run scripts/setup.sh\n", qPrintable(missing.join(u' ')),
                     package);
        return 1;
    }
    std::printf("%s not installed (%s): skipped\n", qPrintable(missing.join(u' ')), package);
    return SkippedExitCode;
}

// The test's functions, or the skip (or the full gate's failure) when a program is missing.
inline int execWhereInstalled(QObject &test, int argc, char *argv[], const QStringList &programs,
                              const char *package)
{
    if (const std::optional<int> code = exitUnlessInstalled(programs, package))
        return *code;
    return QTest::qExec(&test, argc, argv);
}

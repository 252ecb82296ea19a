// survey-example DIR [NAME]: writes the example survey (a recording, its account and its events)
// into DIR, for scripts/report-example.sh.
#include "SurveyExample.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() > 2) {
        std::fputs("Usage: survey-example DIR [NAME]\n", stderr);
        return 2;
    }
    const auto example = arguments.size() == 2 ? writeSurveyExample(arguments[0], arguments[1])
                                               : writeSurveyExample(arguments[0]);
    if (!example) {
        std::fprintf(stderr, "survey-example: cannot write the survey into %s\n", qPrintable(arguments[0]));
        return 1;
    }
    std::printf("%s\n", qPrintable(QDir::cleanPath(example->recording)));
    return 0;
}

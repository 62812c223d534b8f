#pragma once

// Runs tests of the test program in a process of its own, changed before the
// program starts in it (another user, a filter of its own), or of a copy of
// the program installed elsewhere.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

class TestProgramRuns {
public:
    // The test program running.
    static QString thisProgram();
    // Runs the tests of this program (or of its copy `program`) that the
    // filter names, `change` made in the process before the program starts;
    // its exit code, with what it wrote on standard error. The calling test
    // fails where the run fails or runs another number of tests.
    static int run(const QString& filter, const std::function<void()>& change,
                   const QProcessEnvironment& environment, QByteArray* errors,
                   const QString& program = thisProgram(), int tests = 2);
    // The same, as the user nobody with a home of its own, from root; nothing
    // where that cannot be (not root, no such user, a build out of its
    // reach), with why in `skipped`.
    static std::optional<int> runAsNobody(const QString& filter, QByteArray* errors, int tests,
                                          QString* skipped);
};

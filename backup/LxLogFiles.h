#pragma once

#include <QString>

#include <mutex>

namespace backup {

// A name (a path, a job name) as it goes into a log line: control characters are written escaped ("\n", "\r",
// "\t", "\x1b", "\u2028" for the Unicode line breaks), so a file named with a line feed cannot start a line of its
// own in the log the user reads.
QString loggedName(const QString& Name);

} // namespace backup

// The job log: an append-only UTF-8 text file in which every step of every backup run becomes one line, written
// by all jobs of the configuration program and of the agents at once (one object per job).
//
// Each line goes to the file with one write() on a descriptor opened with O_APPEND, so lines of several objects
// and processes never mix within a line. The file is not held open between lines. Any thread; writes through
// one object are serialised.
class TLxLogFile
{
public:
    // The size above which the creation of a log object moves the file aside.
    static constexpr qint64 RotationSize = 262144;

    // Rotates the file when it is larger than RotationSize.
    TLxLogFile(const QString& FileName, bool TimeStamps);

    // Writes one line; false when it could not be written (nothing is shown).
    bool Add(const QString& Text);
    bool WriteLine(const QString& Text);

    QString FileName() const { return m_fileName; }
    bool TimeStamps() const { return m_timeStamps; }
    bool LastWriteOK() const;
    // The text of the last line given (without time stamp), also when that write failed.
    QString LastLine() const;

    // Hands the file, by its full path, to the desktop, which opens it in the user's program for it. False when
    // the desktop did not take it. Main thread; needs a QGuiApplication.
    bool OpenLogInViewer() const;

private:
    void rotate();

    QString m_fileName;
    bool m_timeStamps;
    bool m_lastWriteOK = true;
    QString m_lastLine;
    mutable std::mutex m_lock;
};

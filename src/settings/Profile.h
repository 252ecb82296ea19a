#pragma once

#include <QList>
#include <QString>
#include <utility>

// Keys and their values, in the order they are written.
using ProfileEntries = QList<std::pair<QString, QString>>;

// The profile file: sectioned key=value text beside the program. Sections
// and keys match regardless of case; every call opens, uses and closes the
// file, so the file on disk is always current. A UTF-8 byte-order mark that
// an editor put in front of the first section stays there.
//
// Only a regular file (or none) is a profile. A FIFO would hold start-up in
// open() for ever, and a directory, a device or a file past SizeLimit is no
// profile either: such a path is never opened, reads find no file, writes
// store nothing, and standard error says so once per path.
class Profile {
public:
    static inline const QString NotSet = QStringLiteral("NOT SET");
    static constexpr int ValueLimit = 99;
    static constexpr qint64 SizeLimit = qint64{16} * 1024 * 1024;

    Profile() = default;
    explicit Profile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // A profile only read, such as one another program keeps: writes store
    // nothing and say nothing.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The value cut to its first 99 characters and stripped of spaces, or
    // NotSet when the key is missing or empty or the file cannot be read.
    QString readProfileValue(const QString &section, const QString &key) const;
    // The same, not cut: for names of things outside the program, such as a
    // device path, which are often longer than 99 characters.
    QString readWholeProfileValue(const QString &section, const QString &key) const;

    // Replaces the key in place, or adds it (and its section) at the end of
    // the section. Lines it does not touch stay byte for byte. The file is
    // readable by its owner only. Returns false when nothing was stored; a
    // write that fails half way leaves the file as it was, and standard error
    // says once per path that the setting was not stored.
    bool writeProfileValue(const QString &section, const QString &key, const QString &value) const;
    // The same for several keys of one section, in order, with one read and
    // one write of the file. Returns how many keys were stored.
    int writeProfileValues(const QString &section, const ProfileEntries &entries) const;

private:
    QString readValue(const QString &section, const QString &key, qsizetype limit) const;

    QString m_path;
    bool m_readOnly = false;
};

// The leading number of a text (sign, digits, decimal point); 0 when the
// text does not begin with one. "NOT SET" -> 0, "-40" -> -40, "3abc" -> 3.
double numericValue(const QString &text);

// numericValue rounded to the nearest integer (halves to even) and held to
// the 32-bit range.
int numericInt(const QString &text);

/*
 * Keeps each task as one ini file in the store's folder, with the task's name as the file name. On
 * the way in, parse() turns a file into a WorkItem through a Reader, and the first bad value
 * rejects the whole task. On the way out, write() replaces the definition and keeps the recorded
 * run state, while setRunState() touches only the run state, so an editor and the runner can share
 * a file. Listing, writing and removing hold one lock file beside the folder; load() takes none,
 * so list() can call it while holding the lock.
 */
#include "platform/tasks/TaskStore.h"

#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>

#include <limits>

namespace platform::tasks {

Q_LOGGING_CATEGORY(lcTaskStore, "orvan.platform.tasks.store")

namespace {

using platform::ini::IniFile;

// Writers hold the lock for one read-change-write of a small file; waiting longer means a program hangs.
constexpr int lockTimeoutMs = 5000;

const QString itemSection = QStringLiteral("WorkItem");
const QString runStateSection = QStringLiteral("RunState");

// Sections count from 0 without gaps: [Trigger 0], [Trigger 1] and so on.
QString triggerSection(qsizetype index)
{
    return QStringLiteral("Trigger %1").arg(index);
}

// The trigger keys in file order, with the 16-bit or the 32-bit field each one holds.
struct TriggerKey
{
    // Exactly one of the two member pointers is set in each row. The code tests word and otherwise
    // goes through longWord, so a row with neither would follow a null member pointer.
    const char* key;
    quint16 TaskTrigger::*word;
    quint32 TaskTrigger::*longWord;
};
// WhichWeek, DaysOfTheWeek and Months hold the three type words as they are, whatever the
// trigger's type, so no value is lost or interpreted here.
const TriggerKey triggerKeys[] = {
    { "TriggerSize", &TaskTrigger::triggerSize, nullptr },
    { "Reserved1", &TaskTrigger::reserved1, nullptr },
    { "BeginYear", &TaskTrigger::beginYear, nullptr },
    { "BeginMonth", &TaskTrigger::beginMonth, nullptr },
    { "BeginDay", &TaskTrigger::beginDay, nullptr },
    { "EndYear", &TaskTrigger::endYear, nullptr },
    { "EndMonth", &TaskTrigger::endMonth, nullptr },
    { "EndDay", &TaskTrigger::endDay, nullptr },
    { "StartHour", &TaskTrigger::startHour, nullptr },
    { "StartMinute", &TaskTrigger::startMinute, nullptr },
    { "MinutesDuration", nullptr, &TaskTrigger::minutesDuration },
    { "MinutesInterval", nullptr, &TaskTrigger::minutesInterval },
    { "Flags", nullptr, &TaskTrigger::flags },
    { "TriggerType", nullptr, &TaskTrigger::triggerType },
    { "WhichWeek", &TaskTrigger::typeWord0, nullptr },
    { "DaysOfTheWeek", &TaskTrigger::typeWord1, nullptr },
    { "Months", &TaskTrigger::typeWord2, nullptr },
    { "Reserved2", &TaskTrigger::reserved2, nullptr },
    { "RandomMinutesInterval", &TaskTrigger::randomMinutesInterval, nullptr },
};

// Reads the file's values, recording the first value that is not what the writer wrote.
class Reader
{
public:
    // Holds a reference, so the file must outlive the reader.
    explicit Reader(const IniFile& file)
        : m_file(file)
    {
    }

    // A missing key and an empty value look the same here: both give an empty text.
    QString text(const QString& section, const char* key) const
    {
        return m_file.value(section, QLatin1String(key), QString());
    }

    // A missing key reads as its default; anything but a decimal number that fits is an error.
    template <typename T> T number(const QString& section, const char* key, T defaultValue)
    {
        // Limits are compared as qlonglong, so T may be any integer type up to 64 bits except an
        // unsigned 64-bit one, whose maximum would turn into -1 and refuse every number. For
        // quint16, 65535 passes, while 65536 and -1 are errors.
        constexpr int bits = sizeof(T) * 8;
        const auto value = m_file.value(section, QLatin1String(key));
        // Only a missing key takes the default. A key with an empty value goes on to the
        // conversion and fails there.
        if (!value)
            return defaultValue;
        bool ok = false;
        const qlonglong number = value->toLongLong(&ok);
        const bool fits
            = number >= qlonglong(std::numeric_limits<T>::min()) && number <= qlonglong(std::numeric_limits<T>::max());
        // A failed conversion gives 0, which fits every type, so the range alone would let it
        // through.
        if (!ok || !fits) {
            fail(QStringLiteral("\"%1\" in [%2] is not a number of %3 bits: \"%4\"")
                     .arg(QLatin1String(key), section)
                     .arg(bits)
                     .arg(*value));
            // Reading goes on with the default, but parse() throws the item away once an error is
            // recorded.
            return defaultValue;
        }
        return static_cast<T>(number);
    }

    void fail(const QString& error)
    {
        // Later errors are dropped, so the message names the first bad value in reading order.
        if (m_error.isEmpty())
            m_error = error;
    }
    QString error() const { return m_error; }

private:
    const IniFile& m_file;
    QString m_error;
};

// Counterpart of writeRunState(), which writes an empty text for a start or an exit code there is
// none of. Those two may therefore be empty, but an empty ProcessId is an error.
TaskRunState readRunState(Reader& reader)
{
    TaskRunState state;
    const QString lastStart = reader.text(runStateSection, "LastStart");
    if (!lastStart.isEmpty()) {
        state.lastStart = QDateTime::fromString(lastStart, Qt::ISODateWithMs);
        if (!state.lastStart.isValid())
            reader.fail(QStringLiteral("\"LastStart\" is not a time: \"%1\"").arg(lastStart));
    }
    // Tested as text first, because number() would refuse the empty value that stands for no exit
    // code.
    if (!reader.text(runStateSection, "LastExitCode").isEmpty())
        state.lastExitCode = reader.number<qint32>(runStateSection, "LastExitCode", 0);
    state.processId = reader.number<qint64>(runStateSection, "ProcessId", 0);
    return state;
}

LoadedWorkItem parse(const QString& name, const IniFile& file)
{
    if (!file.sectionExists(itemSection))
        return { std::nullopt, QStringLiteral("%1: not a task file (no [%2] section)").arg(name, itemSection) };
    Reader reader(file);
    WorkItem item;
    item.name = name;
    item.application = reader.text(itemSection, "ApplicationName");
    item.parameters = reader.text(itemSection, "Parameters");
    item.workingDirectory = reader.text(itemSection, "WorkingDirectory");
    item.creator = reader.text(itemSection, "Creator");
    item.flags = reader.number<quint32>(itemSection, "Flags", 0);
    item.account = reader.text(itemSection, "AccountName");
    // The default is the value a new WorkItem starts with, so a file without the key reads like a
    // fresh task.
    item.idleMinutes = reader.number<quint16>(itemSection, "IdleMinutes", item.idleMinutes);
    item.idleDeadlineMinutes = reader.number<quint16>(itemSection, "IdleDeadlineMinutes", item.idleDeadlineMinutes);
    // Ends at the first missing number: with sections 0, 1 and 3, only 0 and 1 are read.
    for (qsizetype index = 0; file.sectionExists(triggerSection(index)); ++index) {
        const QString section = triggerSection(index);
        TaskTrigger trigger;
        for (const TriggerKey& key : triggerKeys) {
            if (key.word)
                trigger.*key.word = reader.number<quint16>(section, key.key, trigger.*key.word);
            else
                trigger.*key.longWord = reader.number<quint32>(section, key.key, trigger.*key.longWord);
        }
        item.triggers.append(trigger);
    }
    item.runState = readRunState(reader);
    // One bad number anywhere, also in the run state, makes the task unreadable; a half-read item
    // never gets out.
    if (!reader.error().isEmpty())
        return { std::nullopt, name + QStringLiteral(": ") + reader.error() };
    return { item, QString() };
}

// The values were checked by the caller: setValue refuses only a LF here.
bool writeDefinition(const WorkItem& item, IniFile& file)
{
    // Expects an empty file. It only adds sections, so in a file that had three triggers, saving
    // an item with one would leave the other two behind.
    bool ok = file.setValue(itemSection, QStringLiteral("ApplicationName"), item.application)
        && file.setValue(itemSection, QStringLiteral("Parameters"), item.parameters)
        && file.setValue(itemSection, QStringLiteral("WorkingDirectory"), item.workingDirectory)
        && file.setValue(itemSection, QStringLiteral("Creator"), item.creator)
        && file.setValue(itemSection, QStringLiteral("Flags"), QString::number(item.flags))
        && file.setValue(itemSection, QStringLiteral("AccountName"), item.account)
        && file.setValue(itemSection, QStringLiteral("IdleMinutes"), QString::number(item.idleMinutes))
        && file.setValue(itemSection, QStringLiteral("IdleDeadlineMinutes"), QString::number(item.idleDeadlineMinutes));
    for (qsizetype index = 0; ok && index < item.triggers.size(); ++index) {
        const TaskTrigger& trigger = item.triggers.at(index);
        for (const TriggerKey& key : triggerKeys) {
            const quint32 value = key.word ? trigger.*key.word : trigger.*key.longWord;
            ok = ok && file.setValue(triggerSection(index), QLatin1String(key.key), QString::number(value));
        }
    }
    return ok;
}

void writeRunState(const TaskRunState& state, IniFile& file)
{
    // Stored in UTC, so a later change of time zone does not shift it: 14:30 at UTC+2 is written
    // as 12:30 with a Z.
    file.setValue(runStateSection, QStringLiteral("LastStart"),
        state.lastStart.isValid() ? state.lastStart.toUTC().toString(Qt::ISODateWithMs) : QString());
    // Tests whether there is a code, not its value: an exit code of 0 is written as "0".
    file.setValue(runStateSection, QStringLiteral("LastExitCode"),
        state.lastExitCode ? QString::number(*state.lastExitCode) : QString());
    file.setValue(runStateSection, QStringLiteral("ProcessId"), QString::number(state.processId));
}

// Lines of the file end at a LF; a bare CR is part of a value, read and written back as such.
bool hasLineFeed(const QString& text)
{
    return text.contains(QLatin1Char('\n'));
}

// TaskRunner::isTrusted() refuses to start a task whose file or folder the group or others can
// write, so wider modes here would stop tasks from starting.
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder = ownerOnlyFile | QFileDevice::ExeOwner;

} // namespace

// Cleaning also drops a trailing slash, which the lock path relies on: "tasks" gives "tasks.lock"
// beside the folder, but "tasks/" would give "tasks/.lock" inside it, and list() would take that
// for a task.
TaskStore::TaskStore(const QString& folder)
    : m_folder(QDir::cleanPath(folder))
{
}

// Checks nothing; the methods here call isValidName() before they use the path.
QString TaskStore::filePath(const QString& name) const
{
    return m_folder + QLatin1Char('/') + name;
}

// A name must be a single path component, or the path would lead out of the folder or to the
// folder itself; a NUL would cut it short in system calls. A leading dot is allowed.
bool TaskStore::isValidName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

bool TaskStore::exists(const QString& name) const
{
    return isValidName(name) && QFileInfo(filePath(name)).isFile();
}

LoadedWorkItem TaskStore::load(const QString& name) const
{
    if (!isValidName(name))
        return { std::nullopt, QStringLiteral("\"%1\" cannot be the name of a task").arg(name) };
    IniFile file;
    switch (file.load(filePath(name))) {
    case IniFile::LoadResult::Missing:
        return { std::nullopt, QStringLiteral("%1: no such task").arg(name) };
    case IniFile::LoadResult::Failed:
        return { std::nullopt, QStringLiteral("%1: the file cannot be read").arg(name) };
    case IniFile::LoadResult::Read:
        break;
    }
    return parse(name, file);
}

StoreListing TaskStore::list() const
{
    StoreListing listing;
    // A folder not made yet is an empty store, not an error. TaskRunner::reload() tells them
    // apart: an empty listing clears its tasks, an error keeps the ones it had.
    if (!QFileInfo(m_folder).isDir())
        return listing;
    // Under the lock, so that no writer's temporary file is taken for a task.
    QLockFile lock(m_folder + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs)) {
        listing.error = QStringLiteral("%1: the store is locked").arg(m_folder);
        return listing;
    }
    // Hidden, because ".daily" is a valid name. System adds entries such as broken links, which
    // then show up as unreadable instead of going unnoticed.
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        LoadedWorkItem loaded = load(name);
        if (loaded.item) {
            listing.items.append(*loaded.item);
        } else {
            listing.unreadable.append({ name, loaded.error });
        }
    }
    return listing;
}

bool TaskStore::hasTasks() const
{
    // Counts files without the lock and without parsing, so a file that list() reports as
    // unreadable counts too. A missing folder gives false.
    return !QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

StoreResult TaskStore::create(const WorkItem& item)
{
    return write(item, Mode::Create);
}

StoreResult TaskStore::save(const WorkItem& item)
{
    // Also makes the task when no file of that name exists.
    return write(item, Mode::Replace);
}

StoreResult TaskStore::write(const WorkItem& item, Mode mode)
{
    if (!isValidName(item.name))
        return StoreResult::failure(QStringLiteral("\"%1\" cannot be the name of a task").arg(item.name));
    for (const QString& text :
        { item.application, item.parameters, item.workingDirectory, item.creator, item.account }) {
        if (hasLineFeed(text))
            return StoreResult::failure(QStringLiteral("%1: a setting holds a line break").arg(item.name));
    }
    // Comes before the lock, whose file lies in the parent folder that mkpath() may have to make
    // first. The permissions of a folder that exists already are left alone.
    if (!QFileInfo(m_folder).isDir()) {
        if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, ownerOnlyFolder))
            return StoreResult::failure(QStringLiteral("cannot create the task folder %1").arg(m_folder));
    }
    QLockFile lock(m_folder + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs))
        return StoreResult::failure(QStringLiteral("%1: the store is locked").arg(item.name));

    const QString path = filePath(item.name);
    // Loaded under the lock, so of two programs creating the same name only one succeeds, and a
    // run state recorded just before is seen.
    IniFile existing;
    switch (existing.load(path)) {
    case IniFile::LoadResult::Read:
        if (mode == Mode::Create)
            return StoreResult::failure(QStringLiteral("%1: a task of that name exists").arg(item.name));
        break;
    // Overwriting would lose a run state that could not be read.
    case IniFile::LoadResult::Failed:
        return StoreResult::failure(QStringLiteral("%1: the file cannot be read").arg(item.name));
    case IniFile::LoadResult::Missing:
        break;
    }

    IniFile file;
    if (!writeDefinition(item, file))
        return StoreResult::failure(QStringLiteral("%1: the task cannot be written").arg(item.name));
    // The file's run state wins over item.runState, which may be old: if an editor loaded the task
    // with process id 0 and the runner has since recorded 4711, the save keeps 4711, and the
    // runner still knows that start.
    if (existing.sectionExists(runStateSection)) {
        // Kept as read, also when it holds no keys: a save of the definition never makes up a run state.
        file.addSection(runStateSection);
        for (const QString& key : existing.keys(runStateSection))
            file.setValue(runStateSection, key, existing.value(runStateSection, key, QString()));
    } else {
        writeRunState(item.runState, file);
    }
    if (!file.save(path, ownerOnlyFile))
        return StoreResult::failure(QStringLiteral("%1: the file cannot be written").arg(item.name));
    return {};
}

// Takes the run state away with the definition, but does not touch a process still running;
// TaskRunner::taskFinished() then finds no file to record its end in.
StoreResult TaskStore::remove(const QString& name)
{
    if (!isValidName(name))
        return StoreResult::failure(QStringLiteral("\"%1\" cannot be the name of a task").arg(name));
    QLockFile lock(m_folder + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs))
        return StoreResult::failure(QStringLiteral("%1: the store is locked").arg(name));
    QFile file(filePath(name));
    if (!file.exists())
        return StoreResult::failure(QStringLiteral("%1: no such task").arg(name));
    if (!file.remove())
        return StoreResult::failure(QStringLiteral("%1: %2").arg(name, file.errorString()));
    return {};
}

// Overwrites all three run state values, so a caller that wants to change one loads the state
// first and hands it back changed, as TaskRunner does.
StoreResult TaskStore::setRunState(const QString& name, const TaskRunState& state)
{
    if (!isValidName(name))
        return StoreResult::failure(QStringLiteral("\"%1\" cannot be the name of a task").arg(name));
    QLockFile lock(m_folder + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs))
        return StoreResult::failure(QStringLiteral("%1: the store is locked").arg(name));
    const QString path = filePath(name);
    IniFile file;
    // Never makes a file: a task removed while its program ran must not come back as a run state
    // without a definition.
    if (file.load(path) != IniFile::LoadResult::Read || !file.sectionExists(itemSection))
        return StoreResult::failure(QStringLiteral("%1: no such task").arg(name));
    writeRunState(state, file);
    if (!file.save(path, ownerOnlyFile))
        return StoreResult::failure(QStringLiteral("%1: the file cannot be written").arg(name));
    return {};
}

} // namespace platform::tasks

#pragma once

#include <QString>

namespace platform::tasks {

// The XDG autostart entry that starts orvan-taskd when the user logs in: written while the store holds tasks,
// removed when it holds none.
namespace AutostartEntry {

// $XDG_CONFIG_HOME/autostart/orvan-taskd.desktop
QString filePath();

// The entry that runs the program with the store folder as its one argument.
QString text(const QString& program, const QString& storeFolder);

// Writes the entry when it is missing or different (atomically); false when it cannot be written.
bool write(const QString& program, const QString& storeFolder);
// True when the entry is gone afterwards.
bool remove();

// Quotes one argument for the Exec key of a desktop entry, escapes included.
QString execArgument(const QString& argument);

} // namespace AutostartEntry

} // namespace platform::tasks

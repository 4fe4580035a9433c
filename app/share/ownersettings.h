#pragma once

class QSettings;

// Settings stores that hold a password are readable by their owner only.

// Creates the store's file, readable and writable by its owner only, when it does not exist
// yet, so that not even the first write is readable by others. Writes replace the file but
// keep its permissions.
void prepareOwnerOnly(const QSettings &settings);
// Writes `settings` out and sets its file to owner-only.
void syncOwnerOnly(QSettings &settings);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumora::store {

class Store;

/// The schema version this program writes: a store at a lower version is upgraded on start, a
/// store at a higher one is refused.
int ProgramSchemaVersion();

/// "This data was written by a newer version of Lumora …": why an older program leaves a store alone.
QString NewerStoreMessage(int storeVersion, int programVersion);
/// Shown while another workstation upgrades the data.
QString UpgradeWaitMessage();

/// How one upgrade run went.
struct UpgradeReport {
    enum class Status {
        UpToDate,    ///< nothing to change
        Upgraded,    ///< the steps ran (or, when checking, would run)
        NewerStore,  ///< written by a newer program: refused, nothing touched
        NoSchema,    ///< the store holds no tables yet
    };
    Status status = Status::UpToDate;
    int fromVersion = 0;
    int toVersion = 0;
    bool waited = false;  ///< another workstation held the upgrade lock first
    QStringList changes;  ///< one line per change made (or that would be made)
    QString message;      ///< for NewerStore
};

struct UpgradeOptions {
    bool checkOnly = false; ///< report what would change; change nothing, take no lock
    /// Called once, before waiting for another workstation's upgrade to finish.
    std::function<void(const QString &)> waiting;
    /// Called with each step's title as it starts.
    std::function<void(const QString &)> status;
};

/// Brings an older store up to this program's schema: the migration steps above its version, in
/// order, each in its own transaction, under the store's exclusive upgrade lock (a workstation
/// that finds the lock taken waits, then finds the store already upgraded). Each step tests
/// before it changes, so a step that ran before (or a half-imported store) is put right without
/// harm. Missing tables of the catalogue are created too. A store newer than the program is
/// refused (status NewerStore) and never written. Throws StoreError when a step fails; the
/// steps that completed stay.
UpgradeReport UpgradeSchema(Store &store, const UpgradeOptions &options = {});

/// UpgradeSchema for the start of a program: throws StoreError with NewerStoreMessage for a
/// newer store, so that start-up ends with that message.
UpgradeReport UpgradeSchemaOnStart(Store &store, const std::function<void(const QString &)> &waiting = {});

/// The store's exclusive upgrade lock: a kernel lock on a file beside an SQLite store, a
/// session-level advisory lock on PostgreSQL. Both die with the process that holds them.
class UpgradeLock {
public:
    explicit UpgradeLock(Store &store);
    ~UpgradeLock();
    UpgradeLock(const UpgradeLock &) = delete;
    UpgradeLock &operator=(const UpgradeLock &) = delete;
    /// Takes the lock if it is free; false when someone else holds it.
    bool tryAcquire();
    /// Waits for the lock.
    void acquire();
    void release();
    bool held() const { return m_held; }

private:
    Store &m_store;
    int m_fd = -1;
    bool m_held = false;
};

} // namespace lumora::store

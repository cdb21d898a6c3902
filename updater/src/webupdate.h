#pragma once

#include "replacementset.h"
#include "updatecontrolfile.h"
#include "updatelog.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

namespace tavro {

// The web update component: given the address of an update control file, it fetches the file,
// checks it, downloads every listed file into its temporary folder, checks size and SHA-256,
// unpacks CAB archives, and only when all of that succeeded puts the files in place as one set
// (ReplacementSet), each one written beside its target and renamed over it. Every failure goes
// to the log; nothing asks the user. The settings keep the names the client's updater has
// always set.
class WebUpdate {
public:
    enum UpdateMode { wuuSilent };
    using FileProgress = std::function<void(const QString &fileName, qint64 pos, qint64 size)>;

    QString URL;
    QString Signature;
    bool SignatureCheck = true;
    // Our control files carry no application version, so there is no version check to skip.
    bool ForceUpdate = true;
    bool ExtractCAB = true;
    UpdateMode UpdateUpdate = wuuSilent;
    QString TempDirectory;  // below the client folder
    QString LogFileName;    // in the client folder
    QString Agent;
    QString DateFormat = QStringLiteral("yyyy-mm-dd");
    QString DateSeparator = QStringLiteral("-");
    QString TimeFormat = QStringLiteral("hh:nn");
    QString TimeSeparator = QStringLiteral(":");
    bool PostUpdateInfoEnabled = false;
    // A source whose transfer stays below LowSpeedLimit bytes a second for LowSpeedTime seconds,
    // or whose run takes longer than SourceTimeout seconds in all, is given up: a server that
    // trickles must not keep the client from starting.
    int LowSpeedLimit = 1024;
    int LowSpeedTime = 60;
    int SourceTimeout = 1800;
    FileProgress OnFileProgress;

    // The folder every target path is relative to.
    void setClientFolder(const QString &folder) { m_clientFolder = folder; }
    // Base64 of an Ed25519 public key; when set, only control files signed by it are used.
    void setPublicKey(const QString &base64) { m_publicKey = base64; }
    // A CA bundle instead of the system store (an own CA of the company, or tests).
    void setCaFile(const QString &path) { m_caFile = path; }

    // True when the host of URL answers (and, for HTTPS, passes the certificate check).
    bool Connected();
    // One complete update from URL; false when it stopped early (the log says why).
    bool DoUpdate();
    // Completes or rolls back what an earlier run left (see ReplacementSet), removes old files
    // moved aside and the staging folders of runs that were killed.
    void applyPending();

    void log(const QString &text) const;
    // How many files the last DoUpdate put in place.
    int replacedCount() const { return m_replaced; }

private:
    using Staged = ReplacementSet::File;

    bool fetchControlFile(UpdateControlFile *control);
    bool checkControlFile(const UpdateControlFile &control);
    bool isUpToDate(const UpdateFileEntry &entry) const;
    bool fetchEntry(const UpdateFileEntry &entry, const QString &stagingFolder, int index, QList<Staged> *staged);
    // expectedSize -1: unknown (the control file), reported as the server announces it.
    bool download(const QString &url, const QString &displayName, qint64 expectedSize, const QString &toFile);
    // Held while a run reads or changes the client folder, so that two updaters never replace
    // or roll back files under each other; null (and logged) when another run holds it.
    std::unique_ptr<QLockFile> lockRun() const;
    ReplacementSet replacementSet() const;
    void removeStaging() const;
    QString pendingListPath() const;
    bool addPending(const QByteArray &line) const;
    QString temporaryFolder() const;
    UpdateLog makeLog() const;

    QString m_clientFolder;
    QString m_publicKey;
    QString m_caFile;
    int m_replaced = 0;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;
};

} // namespace tavro

#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace tavro {

// What an import or export job tells the one who runs it while it works.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    // A save point or a page is done; text is its progress line ("正在导入：100"). Answering false
    // ends the job there.
    virtual bool step(const QString &text) = 0;
    // Where an import stands before its step: the sheet row it has reached (from 1) of the rows the
    // sheet says it spans; rows is 0 when the sheet does not say.
    virtual void position(int row, int rows) { Q_UNUSED(row); Q_UNUSED(rows); }
    // A stage without a count begins or ends ("正在保存文件，请稍候", "导出成功！").
    virtual void stage(const QString &text) { Q_UNUSED(text); }
    // Runs work that takes long without steps (reading a workbook); one who has a window runs it on
    // another thread and keeps the window answering. work must touch nothing the caller's thread
    // uses meanwhile. Answering false ends the job after the work.
    virtual bool runAside(const std::function<void()> &work)
    {
        work();
        return true;
    }
};

// A message for the user that a job hands back in its result, in the order it arose. Errors are
// failures that the framework's error display shows (a database or file error in the middle of a job).
struct JobMessage {
    enum Kind { Information, Warning, Error };
    Kind kind = Information;
    QString text;

    bool operator==(const JobMessage &other) const = default;
};

using JobMessages = QList<JobMessage>;

} // namespace tavro

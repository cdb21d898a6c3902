#pragma once

#include "tavro/io/exportworkbook.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tavro {

// The pages of an export go round between the connection's thread, which fills them, and a thread of
// their own that writes them, so that reading and writing overlap; a few pages are in use at a time.
class ExportPages {
public:
    explicit ExportPages(ExportWorkbook &workbook);
    // Stops the writing; pages not written yet are dropped.
    ~ExportPages();
    ExportPages(const ExportPages &) = delete;
    ExportPages &operator=(const ExportPages &) = delete;

    // An empty page to fill, once one is free; null when the writing has failed (the workbook says why).
    ExportWorkbook::Page *empty();
    // Hands a filled page over to be written.
    void write(ExportWorkbook::Page *page);
    // Waits until every page handed over is written; false when one failed.
    bool finish();
    // Why the writing failed.
    QString errorString() const;

private:
    void run();
    void stop(bool dropUnwritten);

    ExportWorkbook &m_workbook;
    std::array<ExportWorkbook::Page, 3> m_pages;
    std::deque<ExportWorkbook::Page *> m_empty;
    std::deque<ExportWorkbook::Page *> m_filled;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ending = false;
    bool m_failed = false;
    QString m_error; // of a failure the workbook did not report itself
    std::thread m_thread;
};

} // namespace tavro

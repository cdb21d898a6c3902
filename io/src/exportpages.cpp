/*
 * Overlaps filling and writing an export: the caller takes a free page with empty(), fills it and
 * hands it back with write(), while a thread of this class adds filled pages to the workbook in
 * order. Three pages move between the empty and filled queues under one mutex and condition
 * variable. finish() waits until every handed-over page is written, and the destructor drops
 * whatever is still queued. After a failure, empty() returns null and the thread ends.
 */
#include "exportpages.h"

namespace tavro {

ExportPages::ExportPages(ExportWorkbook &workbook)
    : m_workbook(workbook)
{
    for (ExportWorkbook::Page &page : m_pages)
        m_empty.push_back(&page);
    // The thread starts only after every page is in the empty queue.
    m_thread = std::thread([this] { run(); });
}

ExportPages::~ExportPages()
{
    stop(true);
}

ExportWorkbook::Page *ExportPages::empty()
{
    std::unique_lock lock(m_mutex);
    // Blocks while all three pages are filled or being written.
    m_changed.wait(lock, [this] { return !m_empty.empty() || m_failed; });
    if (m_failed)
        return nullptr;
    ExportWorkbook::Page *page = m_empty.front();
    m_empty.pop_front();
    // Pages are reused, so the old row count must go.
    page->rows = 0;
    return page;
}

void ExportPages::write(ExportWorkbook::Page *page)
{
    {
        std::lock_guard lock(m_mutex);
        m_filled.push_back(page);
    }
    m_changed.notify_all();
}

QString ExportPages::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error.isEmpty() ? m_workbook.errorString() : m_error;
}

bool ExportPages::finish()
{
    stop(false);
    // m_failed is read after the join, so the thread no longer changes it.
    return !m_failed;
}

void ExportPages::stop(bool dropUnwritten)
{
    // finish() and then the destructor both call this; the second call does nothing.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        if (dropUnwritten)
            m_filled.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void ExportPages::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_filled.empty() || m_ending; });
        // Once m_ending is set, the queued pages are still written first, unless the destructor
        // cleared them.
        if (m_filled.empty())
            return;
        ExportWorkbook::Page *page = m_filled.front();
        m_filled.pop_front();
        // The lock is released during addPage so that the caller can keep filling pages.
        lock.unlock();
        bool written = false;
        // A failure here would end the program (nothing above this thread catches): it fails the
        // export instead, and the reading side reports it.
        try {
            written = m_workbook.addPage(*page);
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
        } catch (...) {
            m_error = QStringLiteral("未知错误");
        }
        lock.lock();
        m_empty.push_back(page);
        if (!written) {
            m_failed = true;
            m_filled.clear();
        }
        m_changed.notify_all();
        if (m_failed)
            return;
    }
}

} // namespace tavro

/*
 * Decides where user messages go. A Messages object set with setCurrent comes first, then the
 * default factory's result, then a built-in object that writes each message to standard error. The
 * base-class helpers drop the title and forward to the plain calls.
 */
#include "basalt/messages.h"

#include <cstdio>

namespace tavro {

namespace {

Messages *g_current = nullptr;
Messages &(*g_defaultFactory)() = nullptr;

// Without the widget library nobody could answer, so every question is answered No and every
// message becomes one line on standard error.
class StreamMessages final : public Messages {
public:
    void information(const QString &text) override { write("info", text); }
    void warning(const QString &text) override { write("warning", text); }
    void error(const QString &text) override { write("error", text); }
    bool question(const QString &text) override
    {
        write("question", text);
        return false;
    }
    int questionYesNoCancel(const QString &text) override
    {
        write("question", text);
        return Cancel;
    }
    bool isBatch() const override { return true; }

private:
    static void write(const char *kind, const QString &text)
    {
        QString line = text;
        // Newlines are escaped as a backslash and n, so each message stays on one output line.
        line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        std::fprintf(stderr, "%s: %s\n", kind, line.toUtf8().constData());
        std::fflush(stderr);
    }
};

} // namespace

// Clearing the pointer keeps instance() from returning a destroyed object.
Messages::~Messages()
{
    if (g_current == this)
        g_current = nullptr;
}

void Messages::warningTitled(const QString &, const QString &text)
{
    warning(text);
}

bool Messages::warningQuestion(const QString &, const QString &text)
{
    return question(text);
}

Messages &Messages::instance()
{
    if (g_current)
        return *g_current;
    // While no current object is set, the factory is called on every lookup.
    if (g_defaultFactory)
        return g_defaultFactory();
    static StreamMessages stream;
    return stream;
}

void Messages::setCurrent(Messages *messages)
{
    g_current = messages;
}

void Messages::setDefaultFactory(DefaultFactory factory)
{
    g_defaultFactory = factory;
}

} // namespace tavro

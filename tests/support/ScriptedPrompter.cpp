// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedPrompter.h"

#include "platform/PromptCheck.h"

#include <QTest>

namespace lumora::test {

namespace {
// The "?" fallback only covers values outside the enumerators.
const char *kindName(ScriptedPrompter::Kind k)
{
    switch (k) {
    case ScriptedPrompter::Kind::Inform: return "inform";
    case ScriptedPrompter::Kind::Warn: return "warn";
    case ScriptedPrompter::Kind::Error: return "error";
    case ScriptedPrompter::Kind::Confirm: return "confirm";
    case ScriptedPrompter::Kind::Ask: return "ask";
    case ScriptedPrompter::Kind::Value: return "value";
    case ScriptedPrompter::Kind::Password: return "password";
    case ScriptedPrompter::Kind::File: return "file";
    case ScriptedPrompter::Kind::Folder: return "folder";
    }
    return "?";
}
} // namespace

// A step made here answers with the defaults: no to confirm, Cancel to ask, and nullopt (Cancel)
// to the value kinds.
ScriptedPrompter::Step ScriptedPrompter::make(Kind kind, const QString &text)
{
    Step s;
    s.kind = kind;
    s.text = text;
    return s;
}

ScriptedPrompter::~ScriptedPrompter()
{
    // Stays quiet once verifyDone() has run, even if that call failed, so a problem is not
    // reported twice.
    if (!m_verified && (!m_steps.isEmpty() || !m_failures.isEmpty()))
        qWarning("ScriptedPrompter: %d expected prompts never came; problems: %s", int(m_steps.size()),
                 qPrintable(m_failures.join(QLatin1String("; "))));
}

// Expectations queue in call order and each call returns the prompter so they can be chained.
ScriptedPrompter &ScriptedPrompter::expectInform(const QString &text) { m_steps.append(make(Kind::Inform, text)); return *this; }
ScriptedPrompter &ScriptedPrompter::expectWarn(const QString &text) { m_steps.append(make(Kind::Warn, text)); return *this; }
ScriptedPrompter &ScriptedPrompter::expectError(const QString &text) { m_steps.append(make(Kind::Error, text)); return *this; }

ScriptedPrompter &ScriptedPrompter::expectConfirm(const QString &text, bool yes)
{
    Step s = make(Kind::Confirm, text);
    s.yes = yes;
    m_steps.append(s);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectAsk(const QString &text, platform::Answer answer)
{
    Step s = make(Kind::Ask, text);
    s.answer = answer;
    m_steps.append(s);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectValue(const QString &text, std::optional<QString> answer)
{
    Step s = make(Kind::Value, text);
    s.value = std::move(answer);
    m_steps.append(s);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectPassword(const QString &text, std::optional<QString> answer)
{
    Step s = make(Kind::Password, text);
    s.value = std::move(answer);
    m_steps.append(s);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectFile(const QString &caption, std::optional<QString> answer)
{
    Step s = make(Kind::File, caption);
    s.value = std::move(answer);
    m_steps.append(s);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectFolder(const QString &caption, std::optional<QString> answer)
{
    Step s = make(Kind::Folder, caption);
    s.value = std::move(answer);
    m_steps.append(s);
    return *this;
}

ScriptedPrompter::Step ScriptedPrompter::take(Kind kind, const QString &text)
{
    // Recorded before any check, so seen() also lists refused and unexpected prompts.
    m_seen << text;
    try {
        // With no watched connection `m_connection` is null and is passed through as it is.
        platform::refuseInsideTransaction(text, m_connection);
    } catch (const platform::PromptInTransaction &) {
        const QString msg = QStringLiteral("%1 prompt inside an open transaction: \"%2\"").arg(QLatin1String(kindName(kind)), text);
        // An expected refusal records no failure; either way the exception is rethrown to the
        // caller and no step is used up.
        if (!m_expectRefusal) {
            m_failures << msg;
            QTest::qFail(qPrintable(msg), __FILE__, __LINE__);
        }
        throw;
    }
    // With nothing left to expect, the test fails and the prompt gets a default step's answer, for
    // example false from confirm().
    if (m_steps.isEmpty()) {
        const QString msg = QStringLiteral("unexpected %1 prompt: \"%2\"").arg(QLatin1String(kindName(kind)), text);
        m_failures << msg;
        QTest::qFail(qPrintable(msg), __FILE__, __LINE__);
        return make(kind, text);
    }
    // A mismatched step is still used up and its answer returned, so the dialogue goes on in step
    // with the script after a failure.
    Step s = m_steps.takeFirst();
    if (s.kind != kind || s.text != text) {
        const QString msg = QStringLiteral("expected %1 \"%2\" but got %3 \"%4\"")
                                .arg(QLatin1String(kindName(s.kind)), s.text, QLatin1String(kindName(kind)), text);
        m_failures << msg;
        QTest::qFail(qPrintable(msg), __FILE__, __LINE__);
    }
    // What happens elsewhere while the message is on screen.
    if (s.meanwhile)
        s.meanwhile();
    // The step is returned after its `meanwhile` has run, so the action's effects are in place
    // before the caller sees the answer.
    return s;
}

// Attaches to the most recently queued expectation and replaces any action it already had.
ScriptedPrompter &ScriptedPrompter::meanwhile(std::function<void()> action)
{
    if (m_steps.isEmpty())
        QTest::qFail("meanwhile() needs an expectation to attach to", __FILE__, __LINE__);
    else
        m_steps.last().meanwhile = std::move(action);
    return *this;
}

// Marks the prompter verified whatever the outcome, which silences the destructor.
bool ScriptedPrompter::verifyDone()
{
    m_verified = true;
    // Leftover expectations are listed as kind and text in the order they were queued.
    if (!m_steps.isEmpty()) {
        QStringList left;
        for (const Step &s : std::as_const(m_steps))
            left << QStringLiteral("%1 \"%2\"").arg(QLatin1String(kindName(s.kind)), s.text);
        QTest::qFail(qPrintable(QStringLiteral("prompts never shown: ") + left.join(QLatin1String(", "))),
                     __FILE__, __LINE__);
        return false;
    }
    // True only if no prompt was unexpected, mismatched or refused without being expected.
    return m_failures.isEmpty();
}

void ScriptedPrompter::inform(const QString &text) { take(Kind::Inform, text); }
void ScriptedPrompter::warn(const QString &text) { take(Kind::Warn, text); }
void ScriptedPrompter::error(const QString &text) { take(Kind::Error, text); }
bool ScriptedPrompter::confirm(const QString &text) { return take(Kind::Confirm, text).yes; }
platform::Answer ScriptedPrompter::ask(const QString &text) { return take(Kind::Ask, text).answer; }

// The initial value is not checked; only the kind and text are matched.
std::optional<QString> ScriptedPrompter::askValue(const QString &text, const QString &)
{
    return take(Kind::Value, text).value;
}

std::optional<QString> ScriptedPrompter::askPassword(const QString &text)
{
    return take(Kind::Password, text).value;
}

// Directory and filter are ignored; only the caption is matched.
std::optional<QString> ScriptedPrompter::chooseFile(const QString &caption, const QString &, const QString &)
{
    return take(Kind::File, caption).value;
}

std::optional<QString> ScriptedPrompter::chooseFolder(const QString &caption, const QString &)
{
    return take(Kind::Folder, caption).value;
}

} // namespace lumora::test

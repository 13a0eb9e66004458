/*
 * Shows the find or replace choices and carries them to and from a SearchDialogOptions record. The
 * constructor fills the controls from the record without changing it; an action button calls
 * choose, which notes the action and accepts the dialog. The caller then reads action() and calls
 * storeInto to write the choices and the texts back. Cancel rejects without setting an action.
 * Controls that do not apply to Find are created and filled all the same, then hidden, so later
 * code can use them without null checks.
 */
#include "mainwindow/findreplacedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QComboBox *historyBox(QWidget *parent, const char *name,
                      const std::vector<std::u16string> &history)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // Enter does not add the typed text to the list; storeInto puts it into the history through
    // remember.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(30);
    for (const std::u16string &entry : history)
        box->addItem(QString::fromStdU16String(entry));
    return box;
}

// Qt makes radio buttons with the same parent exclude each other, so each pair needs a group box
// of its own as parent.
QRadioButton *pairedChoice(QWidget *parent, QVBoxLayout *layout, const QString &caption,
                           bool checked)
{
    auto *button = new QRadioButton(caption, parent);
    button->setChecked(checked);
    layout->addWidget(button);
    return button;
}

} // namespace

void SearchDialogOptions::remember(std::vector<std::u16string> &history, const std::u16string &text)
{
    if (text.empty())
        return;
    // Removing equal entries first moves a repeat to the front: a, b, c with c becomes c, a, b.
    // text must not refer into history, as the erase shifts the entries under it.
    history.erase(std::remove(history.begin(), history.end(), text), history.end());
    history.insert(history.begin(), text);
    // A full history of 100 has grown to 101 by a new text and loses its last, oldest entry.
    if (history.size() > size_t(kHistoryLimit))
        history.resize(size_t(kHistoryLimit));
}

FindReplaceDialog::FindReplaceDialog(QWidget *owner, Mode mode, const QString &caption,
                                     const SearchDialogOptions &options, const QString &text)
    : QDialog(owner), m_mode(mode)
{
    setObjectName(QStringLiteral("FindReplaceDialog"));
    setWindowTitle(caption);
    m_search = historyBox(this, "SearchTextBox", options.searchHistory);
    m_search->setEditText(text);
    m_replace = historyBox(this, "ReplaceTextBox", options.replaceHistory);
    // Proposes the newest replacement; in Find mode the box is filled as well, but storeInto does
    // not read it.
    m_replace->setEditText(options.replaceHistory.empty()
                               ? QString()
                               : QString::fromStdU16String(options.replaceHistory.front()));
    auto *boxes = new QFormLayout;
    boxes->addRow(QStringLiteral("&Text to find:"), m_search);
    if (mode == Mode::Replace)
        boxes->addRow(QStringLiteral("Replace &with:"), m_replace);
    else
        m_replace->hide();

    // Ticks the box when its bit is set: options 0x9 ticks case (0x1) and whole words (0x8) and
    // leaves the other three clear.
    const auto check = [&](const char *caption, uint32_t bit) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setChecked(options.options & bit);
        return box;
    };
    using O = SearchDialogOptions;
    m_case = check("&Case sensitive", O::kCaseSensitive);
    m_wholeWords = check("Whole w&ords only", O::kWholeWords);
    m_regexp = check("Regular e&xpression", O::kRegexp);
    m_substitute = check("$&1 in the replacement stands for group 1", O::kRegexpSubstitute);
    m_confirm = check("Confirm re&placements", O::kConfirmReplace);
    auto *checks = new QVBoxLayout;
    for (QCheckBox *box : {m_case, m_wholeWords, m_regexp, m_substitute, m_confirm})
        checks->addWidget(box);
    if (mode == Mode::Find) {
        m_substitute->hide();
        m_confirm->hide();
    }

    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto *directionLayout = new QVBoxLayout(direction);
    // The two conditions are opposites, so exactly one button of the pair is on; any direction but
    // 0 counts as backward and is stored back as 1.
    m_forward = pairedChoice(direction, directionLayout, QStringLiteral("&Forward"),
                             options.direction == 0);
    m_backward = pairedChoice(direction, directionLayout, QStringLiteral("&Backward"),
                              options.direction != 0);
    auto *origin = new QGroupBox(QStringLiteral("Origin"), this);
    auto *originLayout = new QVBoxLayout(origin);
    m_fromCursor = pairedChoice(origin, originLayout, QStringLiteral("From c&ursor"),
                                options.start == 0);
    m_fromStart = pairedChoice(origin, originLayout, QStringLiteral("&Entire scope"),
                               options.start != 0);
    auto *scope = new QGroupBox(QStringLiteral("Scope"), this);
    auto *scopeLayout = new QVBoxLayout(scope);
    m_allText = pairedChoice(scope, scopeLayout, QStringLiteral("A&ll text"), options.bounds == 0);
    m_selection = pairedChoice(scope, scopeLayout, QStringLiteral("&Selected text"),
                               options.bounds != 0);
    // storeInto leaves bounds alone in this mode, so a find does not change the scope kept for the
    // next replace.
    if (mode == Mode::Find)
        scope->hide();
    auto *groups = new QHBoxLayout;
    groups->addWidget(direction);
    groups->addWidget(origin);
    groups->addWidget(scope);

    auto *buttons = new QDialogButtonBox(this);
    // The button box emits neither accepted nor rejected for ActionRole buttons, so the click
    // itself has to close the dialog through choose.
    const auto button = [&](const QString &caption, Action action) {
        QPushButton *made = buttons->addButton(caption, QDialogButtonBox::ActionRole);
        connect(made, &QPushButton::clicked, this, [this, action] { choose(action); });
        return made;
    };
    if (mode == Mode::Find) {
        button(QStringLiteral("F&ind"), Action::Find)->setDefault(true);
    } else {
        button(QStringLiteral("&Replace"), Action::Replace)->setDefault(true);
        button(QStringLiteral("Replace &All"), Action::ReplaceAll);
    }
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(checks);
    layout->addLayout(groups);
    layout->addWidget(buttons);
}

void FindReplaceDialog::choose(Action action)
{
    // Set before accept, so that code reacting to the closing already finds the action.
    m_action = action;
    accept();
}

QString FindReplaceDialog::searchText() const
{
    return m_search->currentText();
}

QString FindReplaceDialog::replaceText() const
{
    return m_replace->currentText();
}

void FindReplaceDialog::storeInto(SearchDialogOptions &options) const
{
    using O = SearchDialogOptions;
    // Built from zero, so bits without a box here are dropped. Options 0x15 in Find mode, with
    // case unticked and whole words ticked, end as 0x1C.
    uint32_t bits = 0;
    const std::pair<const QCheckBox *, uint32_t> checks[] = {
        {m_case, O::kCaseSensitive},   {m_regexp, O::kRegexp},
        {m_substitute, O::kRegexpSubstitute}, {m_wholeWords, O::kWholeWords},
        {m_confirm, O::kConfirmReplace},
    };
    for (const auto &[box, bit] : checks) {
        if (box->isChecked())
            bits |= bit;
    }
    // Find keeps the replacement's own choices as they were.
    if (m_mode == Mode::Find)
        bits |= options.options & (O::kRegexpSubstitute | O::kConfirmReplace);
    options.options = bits;
    options.direction = m_backward->isChecked() ? 1 : 0;
    options.start = m_fromStart->isChecked() ? 1 : 0;
    if (m_mode == Mode::Replace) {
        options.bounds = m_selection->isChecked() ? 1 : 0;
        // replaceText() makes a new string, so remember gets no reference into the history it
        // changes.
        O::remember(options.replaceHistory, replaceText().toStdU16String());
    }
    O::remember(options.searchHistory, searchText().toStdU16String());
}

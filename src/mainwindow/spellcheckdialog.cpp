/*
 * Puts the words a spell check run stops at before the user, one at a time. A button hands its
 * choice to the run, which acts on the word, searches on and returns whether it found another;
 * showCurrent takes that answer and either fills the controls again or accepts the dialog. The run
 * holds the position and the current word, so the dialog keeps no copy of either. Text for a
 * change is read from the edit field, which the suggestion list fills through a signal.
 */
#include "mainwindow/spellcheckdialog.h"

#include "app/spelling/spellchecker.h"
#include "mainwindow/spellcheckrun.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SpellCheckDialog::SpellCheckDialog(QWidget *owner, SpellCheckRun &run, SpellChecker &checker,
                                   WordShown wordShown)
    : QDialog(owner), m_run(run), m_checker(checker), m_wordShown(std::move(wordShown))
{
    setObjectName(QStringLiteral("SpellCheckDialog"));
    setWindowTitle(QStringLiteral("Spell Check"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    ContextLabel = new QLabel(this);
    ContextLabel->setObjectName(QStringLiteral("ContextLabel"));
    // Rich text is needed for the red, bold word, which is why showCurrent escapes the document's
    // own text.
    ContextLabel->setTextFormat(Qt::RichText);
    ContextLabel->setWordWrap(true);
    ContextLabel->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(ContextLabel, 1, 0);
    auto *changeTo = new QLabel(QStringLiteral("C&hange to:"), this);
    layout->addWidget(changeTo, 2, 0);
    ChangeToEdit = new QLineEdit(this);
    ChangeToEdit->setObjectName(QStringLiteral("ChangeToEdit"));
    changeTo->setBuddy(ChangeToEdit);
    layout->addWidget(ChangeToEdit, 3, 0);
    auto *suggestions = new QLabel(QStringLiteral("Su&ggestions:"), this);
    layout->addWidget(suggestions, 4, 0);
    SuggestionsList = new QListWidget(this);
    SuggestionsList->setObjectName(QStringLiteral("SuggestionsList"));
    suggestions->setBuddy(SuggestionsList);
    layout->addWidget(SuggestionsList, 5, 0);
    // Connected before the first showCurrent call below, so that selecting the first suggestion
    // already reaches the edit field.
    connect(SuggestionsList, &QListWidget::currentTextChanged, ChangeToEdit, &QLineEdit::setText);
    // The first click of the pair has made the item current and copied its text to the edit field,
    // where ChangeClick reads it.
    connect(SuggestionsList, &QListWidget::itemDoubleClicked, this, [this] { ChangeClick(); });

    auto *buttons = new QVBoxLayout();
    const auto addButton = [&](const char *name, const QString &caption, void (SpellCheckDialog::*
                                                                             handler)()) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        // The handler is captured by value because the parameter is gone by the time the button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        buttons->addWidget(button);
        return button;
    };
    addButton("IgnoreBtn", QStringLiteral("&Ignore"), &SpellCheckDialog::IgnoreClick);
    addButton("IgnoreAllBtn", QStringLiteral("I&gnore All"), &SpellCheckDialog::IgnoreAllClick);
    addButton("ChangeBtn", QStringLiteral("&Change"), &SpellCheckDialog::ChangeClick)
        ->setDefault(true);
    addButton("ChangeAllBtn", QStringLiteral("Change A&ll"), &SpellCheckDialog::ChangeAllClick);
    addButton("AddBtn", QStringLiteral("&Add"), &SpellCheckDialog::AddClick);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Cancel ends the dialog but takes nothing back: changes made so far are already in the
    // document.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons, 0, 1, 6, 1);
    showCurrent(m_run.current().has_value());
}

QString SpellCheckDialog::currentWord() const
{
    return m_run.current() ? QString::fromStdU16String(m_run.current()->word) : QString();
}

QStringList SpellCheckDialog::suggestions() const
{
    QStringList list;
    for (int i = 0; i < SuggestionsList->count(); ++i)
        list << SuggestionsList->item(i)->text();
    return list;
}

void SpellCheckDialog::showCurrent(bool more)
{
    if (!more || !m_run.current()) {
        accept();
        return;
    }
    // Refers into the run, so the run must not move on before the last use of this word below.
    const SpellCheckRun::Misspelling &word = *m_run.current();
    int32_t start = 0;
    const QString context = QString::fromStdU16String(m_run.context(start));
    const auto length = static_cast<qsizetype>(word.word.size());
    // The context is cut first and escaped piece by piece, because start and length count
    // unescaped characters. In "x & teh" the word starts at 4; escaping the ampersand first would
    // lengthen the text before it and mark the wrong characters.
    ContextLabel->setText(context.left(start).toHtmlEscaped() + QStringLiteral("<b><font color=\"red\">") +
                          context.mid(start, length).toHtmlEscaped() + QStringLiteral("</font></b>") +
                          context.mid(start + length).toHtmlEscaped());
    SuggestionsList->clear();
    for (const std::u16string &spelling : m_checker.suggestions(word.word))
        SuggestionsList->addItem(QString::fromStdU16String(spelling));
    // Selecting the first row fills the edit field through the list's signal. With no suggestions
    // the word itself goes in, so pressing Change without editing it leaves the document as it is.
    if (SuggestionsList->count() > 0)
        SuggestionsList->setCurrentRow(0);
    else
        ChangeToEdit->setText(QString::fromStdU16String(word.word));
    if (m_wordShown)
        m_wordShown(word.offset, static_cast<int32_t>(length));
}

void SpellCheckDialog::IgnoreClick()
{
    showCurrent(m_run.ignore());
}

void SpellCheckDialog::IgnoreAllClick()
{
    showCurrent(m_run.ignoreAll());
}

void SpellCheckDialog::ChangeClick()
{
    showCurrent(m_run.change(ChangeToEdit->text().toStdU16String()));
}

void SpellCheckDialog::ChangeAllClick()
{
    showCurrent(m_run.changeAll(ChangeToEdit->text().toStdU16String()));
}

void SpellCheckDialog::AddClick()
{
    // Adds the word as it stands in the document; what was typed in the edit field plays no part.
    showCurrent(m_run.add());
}

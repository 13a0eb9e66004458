#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SpellChecker;
class SpellCheckRun;

// The spell check dialog: the misspelled word in its sentence, the suggestions, and Ignore,
// Ignore All, Change, Change All, Add and Cancel. It drives a run from the first misspelled
// word to the end and closes itself there (accepted); Cancel rejects it.
class SpellCheckDialog : public QDialog
{
    Q_OBJECT

public:
    // Told where each word found lies (offset, length in UTF-16 units), to show it.
    using WordShown = std::function<void(int32_t offset, int32_t length)>;

    // The run must have found its first word; both must outlive the dialog.
    SpellCheckDialog(QWidget *owner, SpellCheckRun &run, SpellChecker &checker,
                     WordShown wordShown = {});

    // The word being asked about; empty once the run is over.
    QString currentWord() const;
    QStringList suggestions() const;

    void IgnoreClick();
    void IgnoreAllClick();
    // With the text of the Change To field.
    void ChangeClick();
    void ChangeAllClick();
    void AddClick();

    QLineEdit *ChangeToEdit = nullptr; // the controls are owned by the dialog
    QListWidget *SuggestionsList = nullptr;
    QLabel *ContextLabel = nullptr;

private:
    // Shows the run's current word, or closes the dialog at the end of the run.
    void showCurrent(bool more);

    SpellCheckRun &m_run;
    SpellChecker &m_checker;
    WordShown m_wordShown;
};

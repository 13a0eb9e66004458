#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;
class SpellChecker;

// The spell checker's set-up: which of the system's dictionaries are checked against, the
// ignore rules and live spelling. OK changes the checker.
class SpellingOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    SpellingOptionsDialog(QWidget *owner, SpellChecker &checker);
    // Writes the choices into the checker.
    void OKBtnClick();

    QListWidget *DictionariesList = nullptr; // the controls are owned by the dialog
    QCheckBox *LiveSpellingCheckBox = nullptr;

private:
    SpellChecker &m_checker;
};

// The checker's configuration in the settings (key DictionaryV10): loaded at start, saved
// after each set-up.
void loadSpellingConfiguration(SpellChecker &checker);
bool saveSpellingConfiguration(const SpellChecker &checker);

#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

// The options of the find and replace dialog, one record for the whole window: the histories,
// newest first, and the choices the dialog opens with.
struct SearchDialogOptions
{
    // Option bits.
    static constexpr uint32_t kCaseSensitive = 0x1;
    static constexpr uint32_t kRegexp = 0x2;
    static constexpr uint32_t kRegexpSubstitute = 0x4;
    static constexpr uint32_t kWholeWords = 0x8;
    static constexpr uint32_t kConfirmReplace = 0x10;
    static constexpr int kHistoryLimit = 100;

    std::vector<std::u16string> searchHistory;
    std::vector<std::u16string> replaceHistory;
    int bounds = 0;    // 0 all text, 1 selection
    uint32_t options = 0;
    int direction = 0; // 0 forward, 1 backward
    int start = 0;     // 0 from the cursor, 1 from the start (or end) of the text
    int32_t lastReplacements = -1; // of the dialog's Replace All; negative: none ran
    uint8_t replaceAllChosen = 0;

    // Puts the text at the head of the history (once), keeping at most kHistoryLimit.
    static void remember(std::vector<std::u16string> &history, const std::u16string &text);
};

// The modal find (or find and replace) dialog: search and replace boxes with their histories,
// case, regular expression, substitution, whole words, confirmation, direction, origin and
// scope. It only chooses; the caller searches with what it chose.
class FindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Find, Replace };
    enum class Action { None, Find, Replace, ReplaceAll };

    // Filled from options; text is what the search box starts with.
    FindReplaceDialog(QWidget *owner, Mode mode, const QString &caption,
                      const SearchDialogOptions &options, const QString &text);

    // The choices back into options (histories included) after the dialog was accepted.
    void storeInto(SearchDialogOptions &options) const;
    Action action() const { return m_action; }
    QString searchText() const;
    QString replaceText() const;

    QComboBox *searchBox() const { return m_search; }
    QComboBox *replaceBox() const { return m_replace; }
    QCheckBox *caseBox() const { return m_case; }
    QCheckBox *regexpBox() const { return m_regexp; }
    QCheckBox *substituteBox() const { return m_substitute; }
    QCheckBox *wholeWordsBox() const { return m_wholeWords; }
    QCheckBox *confirmBox() const { return m_confirm; }
    QRadioButton *backwardButton() const { return m_backward; }
    QRadioButton *fromStartButton() const { return m_fromStart; }
    QRadioButton *selectionButton() const { return m_selection; }
    // Closes the dialog with the action (as its buttons do).
    void choose(Action action);

private:
    Mode m_mode;
    Action m_action = Action::None;
    QComboBox *m_search = nullptr;
    QComboBox *m_replace = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_regexp = nullptr;
    QCheckBox *m_substitute = nullptr;
    QCheckBox *m_wholeWords = nullptr;
    QCheckBox *m_confirm = nullptr;
    QRadioButton *m_forward = nullptr;
    QRadioButton *m_backward = nullptr;
    QRadioButton *m_fromCursor = nullptr;
    QRadioButton *m_fromStart = nullptr;
    QRadioButton *m_allText = nullptr;
    QRadioButton *m_selection = nullptr;
};

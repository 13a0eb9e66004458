#pragma once

#include "validator/optionsvalues.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// The library's options window: one page each for the checks a validation runs, the link
// check, the proxy of the library's web requests and the template tool's pictures.
class TValOptionsForm : public QDialog
{
public:
    TValOptionsForm(QWidget *owner, const validator::OptionsValues &values);

    // The page the caller's bits name; any other value shows the first page.
    void showPage(int32_t pageBits);
    validator::OptionsValues values() const;

private:
    QWidget *checksPage();
    QWidget *linksPage();
    QWidget *proxyPage();
    QWidget *templatesPage();
    void updateProxyFields();

    validator::OptionsValues m_values; // what the window started with
    // Owned by the window.
    QTabWidget *m_pages = nullptr;
    QCheckBox *m_tidyMessages = nullptr;
    QCheckBox *m_cssChecks = nullptr;
    QCheckBox *m_accessibility = nullptr;
    QCheckBox *m_javaScriptLint = nullptr;
    QCheckBox *m_jsLint = nullptr;
    QCheckBox *m_spelling = nullptr;
    QCheckBox *m_repeatedWords = nullptr;
    QSpinBox *m_checkTimeLimit = nullptr;
    QCheckBox *m_offline = nullptr;
    QCheckBox *m_recheckBadLinks = nullptr;
    QSpinBox *m_linkTimeout = nullptr;
    QSpinBox *m_linkConnections = nullptr;
    QSpinBox *m_linkHostConnections = nullptr;
    QRadioButton *m_systemProxy = nullptr;
    QRadioButton *m_givenProxy = nullptr;
    QRadioButton *m_noProxy = nullptr;
    QLineEdit *m_proxyHost = nullptr;
    QLineEdit *m_proxyPort = nullptr;
    QLineEdit *m_proxyUser = nullptr;
    QLineEdit *m_proxyPassword = nullptr;
    QLineEdit *m_timeFormat = nullptr;
    QLineEdit *m_dateFormat = nullptr;
};

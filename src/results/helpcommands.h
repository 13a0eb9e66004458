#pragma once

#include "foundation/strstorew.h"

#include <QObject>

#include <cstdint>

class QAction;
class TVYXQEForm;
class UpdateCheck;
enum class ActionId : uint16_t;

// Where a Links item goes: the maker's site (a setting) or a standards body's own host.
enum class LinkHost { Maker, W3C, Section508 };

struct HelpLink
{
    ActionId id;
    LinkHost host;
    const char16_t *path; // path and query
};

// The address of a Links item (its query included); empty for a command that is no link.
StrStoreW helpLinkAddress(ActionId id);

// The Help menu and toolbar, the Links submenu and the Ask Question item: help topics shown by
// the validator library, web pages opened through it (http and https only), the About box.
class HelpCommands : public QObject
{
public:
    HelpCommands(TVYXQEForm &form, UpdateCheck &check);
    HelpCommands(const HelpCommands &) = delete;
    HelpCommands &operator=(const HelpCommands &) = delete;

    void bind();
    // The Ask Question item of the menu bar, once the start-up made it.
    void connectAskQuestionItem(QAction *item);

    void HelpContentsClick();
    void HelpAboutVyxClick();
    void AskQuestionItemClick();
    // A help topic ("getting_started.htm") through the library's help; false when it failed.
    bool showHelpTopic(const char16_t *topic);
    // A web page through the library; false when it failed.
    bool openWebPage(const StrStoreW &address);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    TVYXQEForm &m_form;
    UpdateCheck &m_check;
    QAction *m_askQuestionItem = nullptr; // not owned; the menu bar's
};

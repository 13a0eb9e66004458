/*
 * Fills the menu of new document templates from the .txt files of a user folder and a program
 * folder. buildTemplateMenu works only while kTemplatesMenuBuilt is clear: it takes out the items
 * of its last build, makes one action for each entry from templateMenuEntries, and sets the bit.
 * The Refresh item clears the bit and asks UpdateInterface for the template menu step.
 * m_templateActions records the items made here, so other actions in the same menu are left alone.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/volatileclass.h"
#include "app/windows/icontheme.h"
#include "app/windows/uihelpers.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/strstoreexw.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/templatemenu.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

using Kind = TemplateMenuEntry::Kind;

QStringList listTemplateFiles(const StrStoreW &folder)
{
    // An empty folder has to stop here: QDir takes an empty path as the current directory, so the
    // pattern would look for .txt files there.
    if (folder.isEmpty())
        return {};
    PointerArrayManagerT<StrStoreExW> files;
    const QString pattern = QDir(toQString(folder)).filePath(QStringLiteral("*.txt"));
    ListTextFiles(files, toStrStoreW(pattern).getString());
    QStringList names;
    for (uint32_t i = 0; i < files.getCount(); ++i) {
        if (const StrStoreExW *file = files[i])
            names.append(toQString(*file));
    }
    return names;
}

// File names may hold "&", which a caption would take for a mnemonic.
QString captionOf(const QString &name)
{
    // A file named "R&D" gets the caption "R&&D", which the menu shows as "R&D". The copy is
    // needed because replace() changes the string in place.
    QString caption = name;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void TVYXQEForm::buildTemplateMenu()
{
    volatileclass &runtime = *prg->runtime;
    if (runtime.runState & volatileclass::kTemplatesMenuBuilt)
        return;
    const ActionRegistry::SlotPlace place = m_actions->dynamicSlot(DynamicSlot::Templates);
    // The Refresh item may be the one that runs this: the old items go once it has returned.
    for (QAction *old : m_templateActions) {
        place.menu->removeAction(old);
        old->deleteLater();
    }
    // The old items are only waiting for their deferred deletion, so their pointers must be
    // dropped before the next build could touch them.
    m_templateActions.clear();
    const QAction *blank = m_actions->action(ActionId::FileNew);
    const QIcon templateIcon = m_actions->menu(MenuId::FileNewFromTemplate)->menuAction()->icon();
    const QString userFolder = toQString(runtime.userTemplatesFolder);
    const QString programFolder = toQString(runtime.templatesFolder);
    for (const TemplateMenuEntry &entry :
         templateMenuEntries(listTemplateFiles(runtime.userTemplatesFolder),
                             listTemplateFiles(runtime.templatesFolder))) {
        auto *item = new QAction(place.menu);
        switch (entry.kind) {
        case Kind::BlankDocument:
            item->setText(QStringLiteral("Blank Document"));
            item->setIcon(blank->icon());
            item->setStatusTip(blank->statusTip());
            // The click is handed to the File New action itself, so both entries run the same
            // command; the icon and hint are copied from it too.
            connect(item, &QAction::triggered, this,
                    [this] { m_actions->action(ActionId::FileNew)->trigger(); });
            break;
        case Kind::Separator:
            item->setSeparator(true);
            break;
        case Kind::Template: {
            item->setText(captionOf(entry.name));
            item->setIcon(templateIcon);
            item->setStatusTip(templateHint(entry.name));
            // The path is made from entry.name and not from the caption, whose doubled "&" would
            // name another file. An entry "Letter" from the user folder gives Letter.txt in
            // userFolder.
            const QString file = QDir(entry.userFolder ? userFolder : programFolder)
                                     .filePath(entry.name + QStringLiteral(".txt"));
            // The path and the folder flag are captured by value, since entry is gone by the time
            // of a click. openTemplate is tested at the click, so it may be set after the menu was
            // built.
            connect(item, &QAction::triggered, this, [this, file, user = entry.userFolder] {
                if (openTemplate)
                    openTemplate(file, user);
            });
            break;
        }
        case Kind::Refresh:
            item->setText(QStringLiteral("Refresh"));
            item->setIcon(lazyThemeIcon(QStringLiteral("view-refresh")));
            item->setStatusTip(QStringLiteral(
                "Refresh new document templates to update for newly added templates."));
            connect(item, &QAction::triggered, this, [this] {
                // The bit must be cleared before UpdateInterface is called; with it still set,
                // buildTemplateMenu would return at once and keep the old list.
                if (prg != nullptr && prg->runtime != nullptr)
                    prg->runtime->runState &= ~volatileclass::kTemplatesMenuBuilt;
                UpdateInterface(static_cast<uint32_t>(InterfaceStep::TemplateMenu));
                ShowMessageBox(u"New document templates refreshed.", nullptr, nullptr,
                               u"Templates refreshed.", kBoxInformation);
            });
            break;
        case Kind::QuickHelp:
            item->setText(QStringLiteral("Quick Help"));
            item->setIcon(lazyThemeIcon(QStringLiteral("help-contents")));
            item->setStatusTip(
                QStringLiteral("Help about editing and adding new document templates."));
            connect(item, &QAction::triggered, this, [this] {
                if (templateHelp)
                    templateHelp();
            });
            break;
        }
        // Each item goes in front of the same fixed action, so the items end up in the order of
        // the entries.
        place.menu->insertAction(place.before, item);
        m_templateActions.push_back(item);
    }
    // Set only after the last item is in: a build cut short by an exception leaves the bit clear,
    // and the next call removes the partial items and starts again.
    runtime.runState |= volatileclass::kTemplatesMenuBuilt;
}

#pragma once

#include "app/services/serviceregistration.h"
#include "foundation/stringarraystorew.h"

#include <cstdint>
#include <optional>

template <class T> class PointerArrayManagerT;
class fileinfoclass;

class QObject;
class QWidget;

// What the core and the document model use of the Batch Wizard window. The window
// implements it and registers itself while it exists (batchWizardServices()).
class BatchWizardServices
{
public:
    // Bit of the window's flag word: do not offer the add-target question.
    static constexpr uint32_t kNoAddTargetQuestion = 0x20;
    // Bit of the open list's option word: no media-type check of links in batch jobs.
    static constexpr uint32_t kNoLinkMediaTypeCheck = 0x10000;

    virtual ~BatchWizardServices() = default;

    virtual QWidget *window() = 0;
    // A job exists or a run is active.
    virtual bool isBusy() = 0;
    // Commands parked while the wizard is busy; handed back to the command queue
    // when processing ends. Guarded by the command queue's data lock.
    virtual StringArrayStoreW &pendingCommands() = 0;
    virtual uint32_t flagWord() = 0;
    virtual void setFlagWord(uint32_t flags) = 0;
    // The option word of the open target list; none when no list is open.
    virtual std::optional<uint32_t> openListOptionFlags() = 0;
    // Mode 4 the given file, 2 the last list; 0 on success.
    virtual int openListFile(const char16_t *listFile, int mode) = 0;
    // A folder (its subfolders included) or web address given to a "-b" command joins the open
    // target list; 0 when it is there.
    virtual int addCommandTarget(const char16_t * /*target*/) { return -1; }
    // The open list's own options a "-b" command may give.
    enum class ListOption { ReportFile, StyleSheetFile, FooterFile, FunctionsFiles };
    // Gives the open list one of them (the list then counts as changed); its pages show it.
    virtual void setListOption(ListOption /*option*/, const char16_t * /*value*/) {}
    virtual void FileStartProcessingClick() = 0;
    // Runs the wizard on the open documents of the list (not owned; emptied by the next
    // hand-over); option 1: no confirmation question. Nothing while a run is going on.
    virtual void startProcessing(PointerArrayManagerT<fileinfoclass> * /*documents*/,
                                 uint32_t /*options*/)
    {
    }
    virtual void OptionsWizardClick() = 0;
    // Bit 1 the tool description into panel 0, bit 2 the text into panel 2.
    virtual void updateStatusBar(const char16_t *text, uint32_t bits) = 0;
    // 1 when the caller must stop (cancelled or not saved).
    virtual int querySaveTargetList(QWidget *window) = 0;
    virtual void FileExitClick() = 0;
    // A quit from outside while a run is going: the run stops as Stop stops it, without a
    // question, and ends with its log and the report of what was done.
    virtual void stopForQuit() {}
    virtual void restoreWindow(uint32_t bits) = 0;
    virtual void refreshWindowState() = 0;
    virtual void saveRecentTargetLists() = 0;
    // The window's HelpAbout item.
    virtual bool isHelpAboutItem(const QObject *sender) = 0;
};

inline BatchWizardServices *batchWizardServices()
{
    return ServiceRegistration<BatchWizardServices>::get();
}

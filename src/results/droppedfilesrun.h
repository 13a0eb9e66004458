#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>

class TVYXQEForm;
class QWidget;

// Files dropped on the drop window, put one after another through the default tool and the
// validator without opening them. The main window's caption and status text count the files
// ("[2<>5] page.html") and are put back at the end; a failing file asks whether to go on
// (the last one only reports). The pause between files runs on a timer while the windows
// paint; files dropped meanwhile are refused with a status text.
class DroppedFilesRun : public QObject
{
    Q_OBJECT

public:
    // One action on the run-time state's drop file: 0 or more done, negative failed. owner:
    // of the library's windows.
    using FileJob = std::function<int(QWidget *owner)>;
    static constexpr int kPauseMs = 1500;

    // owner: the drop window, which the boxes belong to.
    DroppedFilesRun(TVYXQEForm &form, QWidget *owner);
    ~DroppedFilesRun() override;
    DroppedFilesRun(const DroppedFilesRun &) = delete;
    DroppedFilesRun &operator=(const DroppedFilesRun &) = delete;

    // Replaces the tool and the check (tests); empty ones put the library's back.
    void setJobs(FileJob tool, FileJob validator);
    void setPause(int milliseconds) { m_pauseMs = milliseconds; }

    // Starts on the dropped paths, in their order: asks for the actions when none is chosen,
    // offers the default-tool dialog when the settings ask for it. False, with a status text,
    // when a run is still going on; the files are not taken then.
    bool ProcessDroppedFiles(const QStringList &paths);
    bool isRunning() const { return m_running; }
    // The run's position: the file being processed (0-based) and the count.
    int currentIndex() const { return m_index; }
    int fileCount() const { return int(m_paths.size()); }

signals:
    // The run is over: every file done, or stopped.
    void finished();

private:
    enum class Step { Tool, Validator };

    void processFile();
    // Reports the failure; true when the run goes on.
    bool goOnAfterFailure(Step step, const QString &path, bool last);
    bool pausesBetweenFiles() const;
    void finish();

    TVYXQEForm &m_form;
    QPointer<QWidget> m_owner;
    FileJob m_tool;
    FileJob m_validator;
    QTimer m_next; // the next file, after the pause
    QStringList m_paths;
    int m_index = 0;
    int m_pauseMs = kPauseMs;
    int32_t m_toolId = 1;
    bool m_useTool = false;
    bool m_useValidator = false;
    bool m_running = false;
    QString m_savedCaption;
    QString m_savedStatus;
};

#include "resultsfixture.h"

#include "editor/editorview.h"
#include "model/fileinfoclass.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>

#include <string>

namespace {

class WindowInputTest : public ActiveResultsWindowTest
{
protected:
    void beforeShown() override
    {
        // No start-up tips: the keys and drops go to the main window.
        prg->interfaceSettings->TipFlags &= ~0x2u;
    }
    uint32_t documentCount() const
    {
        const auto *list = prg->runtime->documents.get();
        return list != nullptr ? list->getCount() : 0;
    }
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < form->tabControl(0)->count(); ++i)
            texts.append(form->tabControl(0)->tabText(i));
        return texts;
    }
    // A drag of the data entering the widget and dropped there, as the window system delivers
    // it: to the widget under the pointer, going up to the first that takes it.
    static bool dragAndDrop(QWidget &target, const QMimeData &data)
    {
        const QPoint centre = target.rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&target, &drop);
        return drop.isAccepted();
    }
};

} // namespace

// Files dropped on the text were taken by the editor control, which accepted the drop and
// did nothing with it; dragged text and web addresses are still the control's to insert.
TEST_F(WindowInputTest, FilesDroppedOnTheTextOpenAsOnTheRestOfTheWindow)
{
    open("start.html", "<p>kept</p>\n");
    const std::string first = folder.write("first.html", "<p>first</p>\n");
    const std::string second = folder.write("second.html", "<p>second</p>\n");
    QWidget &text = *form->activeEditView->viewport();

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                   QUrl::fromLocalFile(QString::fromStdString(second))});
    // What file managers add beside the addresses.
    files.setText(QString::fromStdString("file://" + first + "\nfile://" + second));
    ASSERT_TRUE(dragAndDrop(text, files));
    EXPECT_EQ(documentCount(), 3u);
    EXPECT_TRUE(tabTexts().contains(QStringLiteral("first.html"))) << tabTexts().join(u'|').toStdString();
    EXPECT_TRUE(tabTexts().contains(QStringLiteral("second.html")))
        << tabTexts().join(u'|').toStdString();
    form->tabControl(0)->setCurrentIndex(0);
    EXPECT_EQ(form->activeEditView->text().toStdString(), "<p>kept</p>\n");

    struct Case
    {
        const char *what;
        QList<QUrl> urls;
        QString text;
    };
    const Case inserted[] = {
        {"text", {}, QStringLiteral("dragged")},
        {"web address", {QUrl(QStringLiteral("http://127.0.0.1/page.html"))},
         QStringLiteral("http://127.0.0.1/page.html")},
    };
    for (const Case &c : inserted) {
        SCOPED_TRACE(c.what);
        const QString before = form->activeEditView->text();
        QMimeData data;
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        data.setText(c.text);
        EXPECT_TRUE(dragAndDrop(text, data));
        EXPECT_EQ(documentCount(), 3u);
        EXPECT_TRUE(form->activeEditView->text().contains(c.text));
        EXPECT_NE(form->activeEditView->text(), before);
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A storage fault thrown from a window's slot is shown and the program keeps running.
#include "app/GuardedApplication.h"
#include "store/StoreError.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace lumora;

class TestGuardedApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldShowTheStoreMessageOfAFaultInASlotAndKeepRunning()
    {
        // GIVEN a button whose slot hits a storage fault
        auto *app = static_cast<desktop::GuardedApplication *>(QApplication::instance());
        QPushButton button(QStringLiteral("Add to Stock"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&clicks] {
            ++clicks;
            throw store::StoreError(QStringLiteral("UNIQUE constraint failed: Stock.Part ID"),
                                    store::StoreError::Kind::KeyViolation);
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // WHEN it is clicked, with the message box answered as it comes up
        QString shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&shown, &answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            answer.stop();
            box->accept();
        });
        answer.start(10);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_VERIFY(!answer.isActive());
        // THEN the store's message was shown, and the window still works
        QCOMPARE(shown, QStringLiteral("UNIQUE constraint failed: Stock.Part ID"));
        QStringList reported;
        app->setReport([&reported](const QString &m) { reported << m; });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(reported, QStringList{QStringLiteral("UNIQUE constraint failed: Stock.Part ID")});
        app->setReport(&desktop::GuardedApplication::showAndLog);
    }
};

int main(int argc, char *argv[])
{
    desktop::GuardedApplication app(argc, argv);
    TestGuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapplication.moc"

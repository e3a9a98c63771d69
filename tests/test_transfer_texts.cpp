#include "core/fetch/TransferTexts.h"

#include <QTest>

using namespace talvor;

class TestTransferTexts : public QObject {
    Q_OBJECT
private slots:
    void stateTexts();
    void everyTableNumberHasItsOwnMessage();
    void messagesWithOddCharacters();
    void numbersOutsideTheTableFallBack();
    void addressesAreShownWithoutTheirSecrets();
};

void TestTransferTexts::stateTexts()
{
    QCOMPARE(stateMessage(0), QStringLiteral("No state information is available."));
    QCOMPARE(stateMessage(8), QStringLiteral("The response was received successfully from the remote server."));
    QCOMPARE(stateMessage(9), QStringLiteral("Disconnecting from the remote server.   "));
    QCOMPARE(stateMessage(11), QStringLiteral("An error has occurred while communicating with the remote server."));
    QCOMPARE(stateMessage(13), QStringLiteral("Unknown state: 13"));
    QCOMPARE(stateMessage(-1), QStringLiteral("Unknown state: -1"));
    QCOMPARE(completionText(QStringLiteral("body")),
             QStringLiteral("body\r\nThe request was completed, all data has been received. "));
}

void TestTransferTexts::everyTableNumberHasItsOwnMessage()
{
    int own = 0;
    for (qint32 n = -10; n < 40000; ++n) {
        if (!transferErrorMessage(n).startsWith(QLatin1String("Unknown error #")))
            ++own;
    }
    QCOMPARE(own, 101);
    QCOMPARE(transferErrorMessage(7), QStringLiteral("Out of memory"));
    QCOMPARE(transferErrorMessage(35752), QStringLiteral("URL is malformed"));
    QCOMPARE(transferErrorMessage(35764), QStringLiteral("Still executing last request"));
    QCOMPARE(transferErrorMessage(35937),
             QStringLiteral("The operation you attempted failed because it could not pass the security check."));
}

void TestTransferTexts::messagesWithOddCharacters()
{
    const QString text = transferErrorMessage(35763);
    QCOMPARE(text, QString::fromUtf16(u"Invalid operation\u00A0 argument"));
    QCOMPARE(text.at(17), QChar(0x00A0));
}

void TestTransferTexts::numbersOutsideTheTableFallBack()
{
    QCOMPARE(transferErrorMessage(35766), QStringLiteral("Unknown error #35766"));
    QCOMPARE(transferErrorMessage(35929), QStringLiteral("Unknown error #35929"));
    QCOMPARE(transferErrorMessage(-5), QStringLiteral("Unknown error #-5"));
    QCOMPARE(transferErrorMessage(0), QStringLiteral("Unknown error #0"));
}

void TestTransferTexts::addressesAreShownWithoutTheirSecrets()
{
    QCOMPARE(talvor::addressShown(QStringLiteral("http://admin:Secret1@127.0.0.1:8080/s.txt")),
             QStringLiteral("http://127.0.0.1:8080/s.txt"));
    QCOMPARE(talvor::addressShown(QStringLiteral("http://a:p@ss@host/x@y?q=@")), QStringLiteral("http://host/x@y?q=@"));
    QCOMPARE(talvor::addressShown(QStringLiteral("http://host/a@b")), QStringLiteral("http://host/a@b"));
    QCOMPARE(talvor::addressShown(QStringLiteral("admin:pw@host")), QStringLiteral("host"));
}

QTEST_APPLESS_MAIN(TestTransferTexts)
#include "test_transfer_texts.moc"

#include "core/fetch/FormLogin.h"
#include "core/fetch/TransferTexts.h"

#include <QCryptographicHash>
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
    void loginBodiesAreFilledAndEncoded_data();
    void loginBodiesAreFilledAndEncoded();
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
// The login post as a modem receives it: each value encoded for the
// content type, hashes over the plain values, the body's own braces kept.
void TestTransferTexts::loginBodiesAreFilledAndEncoded_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("sent"); // or the problem's start
    const QString form = QStringLiteral("application/x-www-form-urlencoded");
    const QString json = QStringLiteral("application/json");
    QTest::newRow("form") << "u={user}&p={password}&t={token}" << form
                          << QByteArray("u=ad%20min&p=a%26%22b%3D&t=T%2B1");
    QTest::newRow("json") << R"({"u":"{user}","p":"{password}"})" << json
                          << QByteArray(R"({"u":"ad min","p":"a&\"b="})");
    QTest::newRow("base64 of the plain password, then encoded")
        << "p={password_base64}" << form << QByteArray("p=YSYiYj0%3D");
    QTest::newRow("md5 and sha256") << "{password_md5} {password_sha256}" << json
                                    << QByteArray("f0d08b01ce89f0a4c23a517c323ab0e2 ")
            + QCryptographicHash::hash("a&\"b=", QCryptographicHash::Sha256).toHex();
    QTest::newRow("sha256 over password and token")
        << "{sha256:{password}{token}}" << form
        << QCryptographicHash::hash("a&\"b=T+1", QCryptographicHash::Sha256).toHex();
    QTest::newRow("unknown placeholder") << "p={pasword}" << form << QByteArray("The login body has {pasword}");
}

void TestTransferTexts::loginBodiesAreFilledAndEncoded()
{
    QFETCH(QString, body);
    QFETCH(QString, type);
    QFETCH(QByteArray, sent);
    talvor::FormLogin login;
    login.body = body;
    login.contentType = type;
    const talvor::LoginBody made =
        talvor::loginBody(login, QStringLiteral("ad min"), QStringLiteral("a&\"b="), QStringLiteral("T+1"));
    if (made.problem.isEmpty())
        QCOMPARE(made.bytes, sent);
    else
        QVERIFY2(made.problem.toUtf8().startsWith(sent), qPrintable(made.problem));
}

#include "test_transfer_texts.moc"

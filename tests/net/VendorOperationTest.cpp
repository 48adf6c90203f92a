// The reference vendor service in operation, on both store engines: offer queries in a burst,
// health, a graceful stop, request counts per path; on PostgreSQL several service processes on one
// database, one of them killed in the middle of a burst. Real sockets on 127.0.0.1.
#include "OfferStore.h"
#include "StoreConfig.h"
#include "VendorEngines.h"
#include "VendorServer.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QThread>

#include <csignal>

namespace {

// A request on a connection of its own, its answer read as it comes.
struct Client {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray reply;
    bool Open(quint16 port) {
        socket->connectToHost(QHostAddress::LocalHost, port);
        return socket->waitForConnected(3000);
    }
    // Sent at once, not when the event loop next runs.
    void Send(const QByteArray& request) {
        socket->write(request);
        socket->flush();
    }
    // Reads what arrived; true once the service has closed the connection.
    bool Poll() {
        reply += socket->readAll();
        return socket->state() == QAbstractSocket::UnconnectedState;
    }
};

// Waits (running the sockets) until every client's connection has closed or `ms` passed.
void WaitForAll(std::vector<Client>& clients, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        bool all = true;
        for (Client& c : clients) {
            c.socket->waitForReadyRead(0);
            all = c.Poll() && all;
        }
        if (all) return;
        QThread::msleep(5);
    }
}

QByteArray Post(const QByteArray& target) {
    return "POST " + target + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
}

// The count of (kind, organisation, city) in a --stats listing; 0 when missing.
qint64 Count(const QByteArray& listing, const QByteArray& prefix) {
    for (const QByteArray& line : listing.split('\n'))
        if (line.startsWith(prefix + '\t')) return line.mid(prefix.size() + 1).toLongLong();
    return 0;
}

// `count` offers of Bigtown with rooms 1..4 and prices 100..4099, as an offers file.
QByteArray ManyOffers(int count) {
    QByteArray csv = OffersCsvHeader();
    for (int i = 0; i < count; ++i) {
        StoredOffer o;
        o.city = "Bigtown";
        o.id = i;
        o.rooms = 1 + i % 4;
        o.cost = 100 + i % 4000;
        o.comment = QString("offer number %1 with a comment long enough to make the reply weigh").arg(i);
        csv += OffersCsvLine(o);
    }
    return csv;
}

class VendorOperation : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_ENGINE(GetParam());
        store = FreshStore(GetParam());
        ASSERT_EQ(store.isEmpty(), GetParam() == Engine::SQLite);
        QDir().mkpath(root.file("pub"));
        WriteAll(root.file("pub/download.txt"), "download/Tessara_install.exe\r\nTessara\r\n01.02.2020\r\n-\r\n");
    }
    // Loads `csv` through publish-city into this test's store.
    void PublishOffers(const QByteArray& csv) {
        WriteAll(root.file("offers.csv"), csv);
        QProcess p;
        QStringList args{"--out", root.file("pub"), "--offers", root.file("offers.csv")};
        if (!store.isEmpty()) args << "--db" << store;
        p.start(PUBLISH_CITY_EXE, args);
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    std::unique_ptr<VendorServer> Start(const QStringList& extra = {}) {
        auto server = std::make_unique<VendorServer>(root.file("pub"), extra, store);
        EXPECT_TRUE(server->started());
        return server;
    }
    ScratchDir root;
    QString store;
};
INSTANTIATE_FOR_ENGINES(VendorOperation);

TEST_P(VendorOperation, OfferBurstLeavesRoomForOtherRequests) {
    PublishOffers(ManyOffers(20000));
    const auto server = Start({"--max-queries", "8", "--offer-cache", "0"});
    // 400 different queries, each sent and its connection closed at once: work nobody waits for.
    for (int i = 0; i < 400; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(s.waitForConnected(3000));
        s.write("GET /sql.php?act=select&city=Bigtown&cost=" + QByteArray::number(5000 + i) + " HTTP/1.1\r\n\r\n");
        s.waitForBytesWritten(1000);
        s.abort();
    }
    // Another client is answered at once: a list, a statistics count and an offer query.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(Talk(server->port(), "GET /download.txt HTTP/1.1\r\n\r\n").reply.startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(Talk(server->port(), Post("/download/incOpen.php?city=Bigtown")).reply.startsWith("HTTP/1.1 200"));
    const Exchange offers = Talk(server->port(), "GET /sql.php?act=select&city=Bigtown&rooms=2&cost=150 HTTP/1.1\r\n\r\n");
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(offers.reply.startsWith("HTTP/1.1 200")) << offers.reply.left(40).toStdString();
    EXPECT_EQ(offers.reply.count('|') % 16, 1);

    // Clients that wait: at most 8 different queries run or wait at once, the rest are told to
    // come back; those in progress are answered whole.
    std::vector<Client> clients(40);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        ASSERT_TRUE(clients[i].Open(server->port()));
        clients[i].Send("GET /sql.php?act=select&city=Bigtown&cost=" + QByteArray::number(9000 + i) +
                                 " HTTP/1.1\r\n\r\n");
    }
    WaitForAll(clients, 30000);
    int answered = 0, busy = 0;
    for (const Client& c : clients) {
        answered += c.reply.startsWith("HTTP/1.1 200") && c.reply.endsWith("|");
        busy += c.reply.startsWith("HTTP/1.1 503") && c.reply.contains("Retry-After: 1\r\n");
    }
    EXPECT_EQ(answered + busy, 40);
    EXPECT_GE(answered, 8);
    EXPECT_GE(busy, 1);
}

TEST_P(VendorOperation, SameQueriesAtOnceShareOneReply) {
    PublishOffers(ManyOffers(20000));
    const auto server = Start({"--max-queries", "1"});
    // With room for one query only, a hundred clients asking the same are all answered, alike.
    std::vector<Client> clients(100);
    for (Client& c : clients) {
        ASSERT_TRUE(c.Open(server->port()));
        c.Send("GET /sql.php?act=select&city=Bigtown&rooms=3 HTTP/1.1\r\n\r\n");
    }
    WaitForAll(clients, 30000);
    for (const Client& c : clients) {
        ASSERT_TRUE(c.reply.startsWith("HTTP/1.1 200")) << c.reply.left(60).toStdString();
        EXPECT_EQ(c.reply, clients[0].reply);
    }
    EXPECT_EQ(clients[0].reply.count('|'), 1 + 16 * 5000);
}

TEST_P(VendorOperation, HealthStopAndRequestCounts) {
    auto server = Start();
    const Exchange health = Talk(server->port(), "GET /health HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(health.reply.startsWith("HTTP/1.1 200")) << health.reply.left(60).toStdString();
    for (int i = 0; i < 3; ++i)
        Talk(server->port(), Post("/download/incOrg.php?org=7&city=Demograd"));
    Talk(server->port(), "GET /download.txt HTTP/1.1\r\n\r\n");
    Talk(server->port(), "GET /nothing.txt HTTP/1.1\r\n\r\n");

    // A request in flight when the stop comes is finished; an idle connection is closed; nothing new
    // is taken; the process ends on its own.
    Client inFlight, idle;
    ASSERT_TRUE(inFlight.Open(server->port()));
    ASSERT_TRUE(idle.Open(server->port()));
    inFlight.Send("POST /download/incOrg.php?org=7&city=Demograd HTTP/1.1\r\nContent-Length: 4\r\n\r\nab");
    inFlight.socket->waitForBytesWritten(1000);
    QThread::msleep(200);
    ::kill(pid_t(server->process().processId()), SIGTERM);
    QThread::msleep(200);
    Client late;
    EXPECT_FALSE(late.Open(server->port()));
    inFlight.Send("cd");
    std::vector<Client> both;
    both.push_back(std::move(inFlight));
    both.push_back(std::move(idle));
    WaitForAll(both, 5000);
    EXPECT_TRUE(both[0].reply.startsWith("HTTP/1.1 200")) << both[0].reply.left(60).toStdString();
    EXPECT_TRUE(both[1].Poll());
    EXPECT_TRUE(both[1].reply.isEmpty());
    ASSERT_TRUE(server->process().waitForFinished(5000));
    EXPECT_EQ(server->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server->process().exitCode(), 0);

    // The counts, stored at the stop.
    const QByteArray stats = server->List("--stats");
    EXPECT_EQ(Count(stats, "org\t7\tDemograd"), 4) << stats.toStdString();
    EXPECT_EQ(Count(stats, "request\t-\tdownload/incOrg.php"), 4) << stats.toStdString();
    EXPECT_EQ(Count(stats, "request\t-\tdownload.txt"), 1);
    EXPECT_EQ(Count(stats, "request\t-\thealth"), 1);
    EXPECT_EQ(Count(stats, "request\t-\t(not found)"), 1);
}

// Only PostgreSQL can be dropped under a running service: then it says so on /health.
TEST(VendorHealth, ReportsALostDatabase) {
    SKIP_WITHOUT_ENGINE(Engine::PostgreSQL);
    const QString store = FreshStore(Engine::PostgreSQL);
    ScratchDir root;
    QDir().mkpath(root.file("pub"));
    VendorServer server(root.file("pub"), {}, store);
    ASSERT_TRUE(server.started());
    EXPECT_TRUE(Talk(server.port(), "GET /health HTTP/1.1\r\n\r\n").reply.startsWith("HTTP/1.1 200"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "dropper");
        db.setHostName("127.0.0.1");
        db.setPort(PostgresServer::Instance().Port());
        db.setUserName(PostgresServer::User);
        db.setDatabaseName("postgres");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("DROP DATABASE " + store.section('/', -1) + " WITH (FORCE)")) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase("dropper");
    const Exchange lost = Talk(server.port(), "GET /health HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(lost.reply.startsWith("HTTP/1.1 503")) << lost.reply.left(60).toStdString();
}

// Several service processes on one PostgreSQL database: counts and messages from all of them add
// up exactly; a process killed in the middle of a burst loses at most the requests it had not
// answered, which the other then serves.
TEST(VendorCluster, ProcessesShareOneDatabase) {
    SKIP_WITHOUT_ENGINE(Engine::PostgreSQL);
    const QString store = FreshStore(Engine::PostgreSQL);
    ScratchDir root;
    QDir().mkpath(root.file("pub"));
    VendorServer a(root.file("pub"), {}, store), b(root.file("pub"), {}, store);
    ASSERT_TRUE(a.started() && b.started());

    constexpr int PerProcess = 150;
    std::vector<Client> clients(2 * PerProcess);
    for (int i = 0; i < 2 * PerProcess; ++i) {
        Client& c = clients[std::size_t(i)];
        ASSERT_TRUE(c.Open(i % 2 ? b.port() : a.port()));
        c.Send(Post(i % 10 == 0 ? "/soft.php?adr=a&subj=s&msg=" + QByteArray::number(i)
                                         : "/download/incOrg.php?org=1&city=Shared"));
    }
    WaitForAll(clients, 30000);
    for (const Client& c : clients)
        EXPECT_TRUE(c.reply.startsWith("HTTP/1.1 200")) << c.reply.left(60).toStdString();
    EXPECT_EQ(Count(a.List("--stats"), "org\t1\tShared"), 2 * PerProcess * 9 / 10);
    EXPECT_EQ(a.List("--feedback").count("\n\t"), 2 * PerProcess / 10);

    // A burst on another row, and process a killed as soon as it has answered one.
    constexpr int Burst = 200;
    std::vector<Client> burst(2 * Burst);
    for (int i = 0; i < 2 * Burst; ++i) {
        ASSERT_TRUE(burst[std::size_t(i)].Open(i % 2 ? b.port() : a.port()));
        // The second half of a's share is sent only after its death, so that some requests are caught by
        // it however fast a quiet machine answers the rest.
        if (i % 2 || i < Burst) burst[std::size_t(i)].Send(Post("/download/incOrg.php?org=2&city=Shared"));
    }
    QElapsedTimer clock;
    clock.start();
    for (bool answered = false; !answered && clock.elapsed() < 10000;) {
        for (int i = 0; i < 2 * Burst && !answered; i += 2) {
            burst[std::size_t(i)].socket->waitForReadyRead(0);
            burst[std::size_t(i)].Poll();
            answered = burst[std::size_t(i)].reply.startsWith("HTTP/1.1 200");
        }
    }
    a.process().kill();
    a.process().waitForFinished(5000);
    for (int i = Burst; i < 2 * Burst; i += 2) burst[std::size_t(i)].Send(Post("/download/incOrg.php?org=2&city=Shared"));
    WaitForAll(burst, 30000);
    // What a's death left unanswered goes to b, as a load balancer would send it.
    int unanswered = 0;
    std::vector<Client> again;
    for (int i = 0; i < 2 * Burst; ++i)
        if (!burst[std::size_t(i)].reply.startsWith("HTTP/1.1 200")) {
            EXPECT_EQ(i % 2, 0) << "b failed a request";
            again.emplace_back();
            ASSERT_TRUE(again.back().Open(b.port()));
            again.back().Send(Post("/download/incOrg.php?org=2&city=Shared"));
            ++unanswered;
        }
    WaitForAll(again, 30000);
    for (const Client& c : again)
        EXPECT_TRUE(c.reply.startsWith("HTTP/1.1 200"));
    EXPECT_GT(unanswered, 0) << "the kill came too late to test anything";
    const qint64 counted = Count(b.List("--stats"), "org\t2\tShared");
    // Every answered request counted once; one that a stored but died before answering may count twice.
    EXPECT_GE(counted, 2 * Burst);
    EXPECT_LE(counted, 2 * Burst + unanswered);
}

TEST(VendorStoreOption, EnginesAndPasswords) {
    ScratchDir dir;
    WriteAll(dir.file("password"), "s3cret\nignored\n");
    qputenv("TESSARA_DB_PASSWORD", "fromenv");
    const struct {
        QString text, passwordFile;
        bool ok, postgres;
        QString described, password;
    } cases[] = {
        {"sqlite:/var/lib/v.sqlite", "", true, false, "/var/lib/v.sqlite", ""},
        {"/var/lib/v.sqlite", "", true, false, "/var/lib/v.sqlite", ""},
        {"postgresql://vendor@db.example:6543/tessara", "", true, true, "postgresql://vendor@db.example:6543/tessara",
         "fromenv"},
        {"postgresql://vendor@db.example/tessara", dir.file("password"), true, true,
         "postgresql://vendor@db.example:5432/tessara", "s3cret"},
        {"postgresql://vendor:s3cret@db.example/tessara", "", false, false, "", ""}, // never on the command line
        {"postgresql://vendor@db.example/tessara", dir.file("missing"), false, false, "", ""},
        {"postgresql://vendor@db.example", "", false, false, "", ""},
        {"postgresql://vendor@db.example/tessara?sslmode=disable", "", false, false, "", ""},
        {"sqlite:", "", false, false, "", ""},
    };
    for (const auto& c : cases) {
        QString error;
        const auto config = ParseStoreOption(c.text, c.passwordFile, error);
        ASSERT_EQ(config.has_value(), c.ok) << c.text.toStdString() << ": " << error.toStdString();
        if (!config) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(error.contains("s3cret"));
            continue;
        }
        EXPECT_EQ(config->postgres(), c.postgres);
        EXPECT_EQ(config->Describe(), c.described);
        EXPECT_EQ(config->password, c.password);
    }
    qunsetenv("TESSARA_DB_PASSWORD");
}

// A store written before the schema had a version is brought up to date with its rows; a store of
// a newer service is refused rather than changed.
TEST(VendorStoreSchema, OlderStoreIsMigratedNewerRefused) {
    ScratchDir dir;
    QDir().mkpath(dir.file("pub"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-store");
        db.setDatabaseName(dir.file("old.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE stats (kind TEXT NOT NULL, org INTEGER NOT NULL, city TEXT NOT NULL, "
                           "count INTEGER NOT NULL, PRIMARY KEY (kind, org, city))"));
        ASSERT_TRUE(q.exec("INSERT INTO stats VALUES ('open', -1, 'Demograd', 41)"));
    }
    QSqlDatabase::removeDatabase("old-store");
    {
        VendorServer server(dir.file("pub"), {}, dir.file("old.sqlite"));
        ASSERT_TRUE(server.started());
        Talk(server.port(), Post("/download/incOpen.php?city=Demograd"));
        EXPECT_EQ(Count(server.List("--stats"), "open\t-\tDemograd"), 42);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-store");
        db.setDatabaseName(dir.file("old.sqlite"));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec("UPDATE schema_version SET version = 99"));
    }
    QSqlDatabase::removeDatabase("old-store");
    QProcess p;
    p.start(TESSARA_VENDOR_EXE, {"--root", dir.file("pub"), "--port", "0", "--db", dir.file("old.sqlite")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("schema version 99"));
}

} // namespace

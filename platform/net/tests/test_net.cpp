// Rules shared by the network clients: the loopback guard, the time bounds from the environment,
// the progress hook.
#include <plat/net/net.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace net = plat::net;

namespace {

// Each name is judged as text alone: "localhost" in any case, any 127.x.x.x quad, ::1 with or
// without brackets and the IPv4-mapped form pass; a name that only starts like loopback would need
// resolving and is refused.
TEST(NetGuard, LoopbackNames)
{
    const struct { QByteArray name; bool loopback; } cases[] = {
        {"localhost", true}, {"LocalHost", true}, {"127.0.0.1", true}, {"127.254.3.9", true},
        {"::1", true}, {"[::1]", true}, {"::ffff:127.0.0.1", true},
        {"128.0.0.1", false}, {"192.168.0.1", false}, {"10.0.0.127", false}, {"::2", false},
        {"localhost.example.com", false}, {"www.example.com", false}, {"", false},
        // Not an address: a name that would have to be resolved.
        {"127.0.0.1.example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(net::isLoopbackName(c.name), c.loopback) << c.name.constData();
}

TEST(NetGuard, LoopbackAddresses)
{
    // Each helper fills a zeroed sockaddr of one family from text and passes it as a generic
    // sockaddr, as a socket call would.
    auto v4 = [](const char* text) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, text, &a.sin_addr);
        return net::isLoopbackAddress(reinterpret_cast<const sockaddr*>(&a));
    };
    auto v6 = [](const char* text) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &a.sin6_addr);
        return net::isLoopbackAddress(reinterpret_cast<const sockaddr*>(&a));
    };
    EXPECT_TRUE(v4("127.0.0.1"));
    EXPECT_TRUE(v4("127.1.2.3"));
    EXPECT_FALSE(v4("192.0.2.1"));
    EXPECT_TRUE(v6("::1"));
    // An IPv4-mapped IPv6 address counts as loopback only when its IPv4 part lies in 127/8, as the
    // next case shows.
    EXPECT_TRUE(v6("::ffff:127.0.0.1"));
    EXPECT_FALSE(v6("::ffff:192.0.2.1"));
    EXPECT_FALSE(v6("2001:db8::1"));
    // A null address is expected to answer false, not to fail.
    EXPECT_FALSE(net::isLoopbackAddress(nullptr));
}

TEST(NetGuard, RefusalsAreCountedOnlyWhenOn)
{
    // The counter is process-wide, so the test measures from `before`, not from zero.
    net::setLoopbackOnly(false);
    const int before = net::refusedConnections();
    // With the guard off a remote name passes and adds nothing to the count.
    EXPECT_NO_THROW(net::admitHost("www.example.com"));
    net::setLoopbackOnly(true);
    EXPECT_NO_THROW(net::admitHost("127.0.0.1"));
    try {
        net::admitHost("www.example.com");
        ADD_FAILURE() << "not refused";
    } catch (const net::TransferError& e) {
        EXPECT_EQ(e.message(), "Connection to www.example.com refused: only loopback is allowed");
        // A refusal is not an abort, so callers can tell the loopback rule from a hook stopping
        // the transfer.
        EXPECT_FALSE(e.aborted());
    }
    sockaddr_in outside{};
    outside.sin_family = AF_INET;
    inet_pton(AF_INET, "192.0.2.1", &outside.sin_addr);
    // Addresses are refused by the return value rather than a throw, yet still counted: the name
    // above and this address make two.
    EXPECT_FALSE(net::admitAddress(reinterpret_cast<const sockaddr*>(&outside)));
    EXPECT_EQ(net::refusedConnections(), before + 2);
}

// Process tests shorten a program's bounds through the environment.
TEST(NetLimits, FromTheEnvironment)
{
    // A default Limits gives the fallback values that the malformed cases expect.
    const net::Limits defaults;
    const struct { const char* value; int connectMs, bytes, seconds; } cases[] = {
        {"2000,1,2", 2000, 1, 2},
        {" 500 , 10 , 3 ", 500, 10, 3},
        {"1,2", defaults.connectTimeoutMs, defaults.lowSpeedBytes, defaults.lowSpeedSeconds},
        {"a,b,c", defaults.connectTimeoutMs, defaults.lowSpeedBytes, defaults.lowSpeedSeconds},
        {"0,1,1", defaults.connectTimeoutMs, defaults.lowSpeedBytes, defaults.lowSpeedSeconds},
        {"", defaults.connectTimeoutMs, defaults.lowSpeedBytes, defaults.lowSpeedSeconds},
    };
    // The variable is restored at the end; isNull tells an unset variable from one set to an empty
    // value.
    const QByteArray saved = qgetenv("LUMETRA_NET_LIMITS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        qputenv("LUMETRA_NET_LIMITS", c.value);
        // Called before each read so every case is parsed afresh from the environment.
        net::resetLimits();
        const net::Limits l = net::limits();
        EXPECT_EQ(l.connectTimeoutMs, c.connectMs);
        EXPECT_EQ(l.lowSpeedBytes, c.bytes);
        EXPECT_EQ(l.lowSpeedSeconds, c.seconds);
    }
    // An explicit setting wins over the environment until reset.
    qputenv("LUMETRA_NET_LIMITS", "2000,1,2");
    net::setLimits({100, 5, 7});
    EXPECT_EQ(net::limits().lowSpeedSeconds, 7);
    net::resetLimits();
    // After the reset the environment's 2 seconds show through again.
    EXPECT_EQ(net::limits().lowSpeedSeconds, 2);
    if (saved.isNull())
        qunsetenv("LUMETRA_NET_LIMITS");
    else
        qputenv("LUMETRA_NET_LIMITS", saved);
    // A last reset so later tests start from the restored environment.
    net::resetLimits();
}

TEST(NetHook, OwnHookFirstThenTheGlobalOne)
{
    int global = 0, own = 0;
    net::setProgressHook([&](qint64, qint64) { ++global; return true; });
    // An empty own hook falls back to the global one, which counts this call.
    net::reportProgress({}, 1, 2);
    // When an own hook is given only it runs here: the global count stays at 1, and done and total
    // arrive unchanged, -1 included.
    net::reportProgress([&](qint64 done, qint64 total) {
        ++own;
        EXPECT_EQ(done, 5);
        EXPECT_EQ(total, -1);
        return true;
    }, 5, -1);
    EXPECT_EQ(global, 1);
    EXPECT_EQ(own, 1);

    // A hook answering false makes reportProgress throw a TransferError marked aborted.
    net::setProgressHook([](qint64, qint64) { return false; });
    try {
        net::reportProgress({}, 0, 0);
        ADD_FAILURE() << "not aborted";
    } catch (const net::TransferError& e) {
        EXPECT_TRUE(e.aborted());
        EXPECT_EQ(e.message(), "Transfer aborted");
    }
    // An empty function clears the hook, after which reporting never throws.
    net::setProgressHook({});
    EXPECT_NO_THROW(net::reportProgress({}, 0, 0));
}

} // namespace

// SPDX-License-Identifier: MIT
// Custom D-Bus types marshalled on many threads at once: once prepared, every thread reads the
// one signature made before, and none frees the bytes another is reading (which
// AddressSanitizer reports as a heap-use-after-free where a signature is made lazily).

#include "platform/linux/bus_types.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusVariant>
#include <array>
#include <barrier>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::linux_backend::BusTypes;

// A custom type of its own for every round of the race, so that each round finds a type whose
// signature nobody has needed yet: a structure of N+1 unsigned numbers.
template <std::size_t N>
struct Fresh {
    std::array<uint, N + 1> numbers{};
};

template <std::size_t N>
QDBusArgument& operator<<(QDBusArgument& argument, const Fresh<N>& fresh) {
    argument.beginStructure();
    for (uint number : fresh.numbers) argument << number;
    argument.endStructure();
    return argument;
}

template <std::size_t N>
const QDBusArgument& operator>>(const QDBusArgument& argument, Fresh<N>& fresh) {
    argument.beginStructure();
    for (uint& number : fresh.numbers) argument >> number;
    argument.endStructure();
    return argument;
}

constexpr std::size_t kRounds = 64;
constexpr std::size_t kThreads = 8;

// What one thread reads of round N's type: the signature QtDBus gives it, and the signature of
// the variant it marshals.
struct Marshalled {
    const char* signature = nullptr;
    QByteArray written;
};

template <std::size_t N>
Marshalled marshal() {
    Marshalled marshalled;
    marshalled.signature = QDBusMetaType::typeToSignature(QMetaType::fromType<Fresh<N>>());
    QDBusArgument argument;
    argument << QDBusVariant(QVariant::fromValue(Fresh<N>{}));
    marshalled.written =
        QByteArray(marshalled.signature) + '|' + argument.currentSignature().toLatin1();
    return marshalled;
}

template <std::size_t N>
QByteArray expectedSignature() {
    return "(" + QByteArray(N + 1, 'u') + ")";
}

template <std::size_t... N>
void raceEveryRound(std::index_sequence<N...>) {
    using Marshal = Marshalled (*)();
    const std::array<Marshal, sizeof...(N)> marshals{&marshal<N>...};
    const std::array<QByteArray, sizeof...(N)> expected{expectedSignature<N>()...};
    const std::array<void (*)(), sizeof...(N)> prepares{&BusTypes::prepare<Fresh<N>>...};
    const std::array<QMetaType, sizeof...(N)> types{QMetaType::fromType<Fresh<N>>()...};

    std::vector<std::array<Marshalled, kRounds>> seen(kThreads + 1);
    std::barrier start(kThreads + 1);
    std::barrier done(kThreads + 1);
    std::vector<std::jthread> threads;
    for (std::size_t thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (std::size_t round = 0; round < kRounds; ++round) {
                start.arrive_and_wait();
                seen[thread][round] = marshals[round]();
                done.arrive_and_wait();
            }
        });
    }
    for (std::size_t round = 0; round < kRounds; ++round) {
        prepares[round]();  // as a program does before its first bus connection
        start.arrive_and_wait();
        seen[kThreads][round] = marshals[round]();  // the main thread races too
        done.arrive_and_wait();
        // The signature kept in the end: every thread must have read that one, not one that
        // another thread's replaced.
        const char* prepared = QDBusMetaType::typeToSignature(types[round]);
        for (std::size_t thread = 0; thread <= kThreads; ++thread) {
            const Marshalled& marshalled = seen[thread][round];
            EXPECT_EQ(marshalled.signature, prepared) << "round " << round << ", thread " << thread;
            EXPECT_EQ(marshalled.written, expected[round] + "|v")
                << "round " << round << ", thread " << thread;
        }
    }
}

TEST(BusTypes, ThreadsMarshallingAPreparedTypeAtOnceReadTheOneSignatureMadeBefore) {
    raceEveryRound(std::make_index_sequence<kRounds>());
}

// Qt's own custom types and this program's are ready before a test opens a bus, as they are
// before a program does.
TEST(BusTypes, QtsOwnCustomTypesAndTheProgramsAreReadyBeforeAnyBus) {
    const QList<QMetaType> prepared = BusTypes::preparedTypes();
    for (const QMetaType type :
         {QMetaType::fromType<QVariantMap>(), QMetaType::fromType<QVariantList>(),
          QMetaType::fromType<QList<uint>>(), QMetaType::fromType<QMap<QString, QString>>(),
          QMetaType::fromType<QMap<QString, QVariantMap>>()}) {
        EXPECT_TRUE(prepared.contains(type)) << type.name();
    }
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<QVariantMap>()), "a{sv}");
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<QList<uint>>()), "au");
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<QMap<QString, QVariantMap>>()),
                 "a{sa{sv}}");
}

}  // namespace

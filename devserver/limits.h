#pragma once

// The development server's limits, in one place: what one request may use (lengths, depth,
// time under the server lock) and what the listener lets in. docs/devserver.md lists them.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace devserver::limits {

// ---- values ----
// The longest string a value may hold: <MAXSTRING> beyond.
inline constexpr int MaxStringLength = 3641144;
// The longest encoded subscript list of one global node: <SUBSCRIPT> beyond.
inline constexpr int MaxSubscriptLength = 511;

// ---- depth ----
// Nested DO/$$/XECUTE levels: <FRAMESTACK> beyond.
inline constexpr int MaxCallDepth = 300;
// Calls, blocks and expressions of one request nested inside each other share one budget:
// a call frame costs FrameCost, an expression or block level one.
inline constexpr int MaxNesting = 10000;
inline constexpr int FrameCost = 16;
// Indirection that evaluates indirection.
inline constexpr int MaxIndirection = 64;
// Nesting of one parsed text (parentheses, blocks, unary operators): <SYNTAX> beyond.
inline constexpr int MaxParseDepth = 200;
// Nesting of a class query's WHERE (NOT and parentheses); AND and OR chains do not nest.
inline constexpr int MaxSqlNesting = 200;
// Every recursion also stops while this much of the thread's stack (at least, or a quarter of
// the stack when that is more) is still free, for the native code below the deepest level.
inline constexpr std::size_t StackReserve = 512 * 1024;

// ---- held writes ----
// What one request, or one transaction across requests, may hold of writes not yet committed
// (their nodes, keys and values as held): <STORE> beyond, and all of them are dropped. Some
// 7 million nodes of a few bytes each, and a large set is committed in pieces with other users
// served between them (devserver/store/store.h).
inline constexpr std::int64_t MaxHeldWriteBytes = std::int64_t(512) << 20;

// ---- time under the server lock ----
// A request gives the server lock to a waiting job at its first step once its slice has run this
// long, so a user's small request waits about a tenth of a millisecond behind another's long
// work, also when it takes the lock twice (its request and what it waits for), while the long
// work still runs in pieces long enough that handing on costs it little (a hand-over is a few
// microseconds; a user's request every few milliseconds costs the long work about 1 %).
inline constexpr auto SliceTime = std::chrono::microseconds(100);
// Output of a request (rows, terminal text) kept before it is sent between two slices.
inline constexpr std::int64_t OutputKeptBytes = 64 * 1024;
// Steps of one pattern match: <COMPLEX PATTERN> beyond.
inline constexpr long MaxPatternSteps = 2000000;

// ---- the listener ----
inline constexpr int MaxConnections = 256; // --max-connections: more are closed at once
inline constexpr int PreLogonMs = 5000; // to connect and log on
inline constexpr int PreLogonSilentMs = 1000; // to send the first bytes after connecting
inline constexpr int MaxPreLogonConnections = 64; // not yet logged on, in all
inline constexpr int MaxPreLogonPerAddress = 16; // not yet logged on, from one address
inline constexpr int ConcurrentHashes = 2; // password hashes running at once
inline constexpr int MaxWaitingHashes = 8; // logons queued for a hash; more are refused
inline constexpr int MaxPreLogonHeaderSize = 256;
inline constexpr std::int64_t MaxLogonListSize = 1024;
inline constexpr int MaxHeaderSize = 4096;
inline constexpr std::int64_t MaxArgumentListSize = 1 << 20;
// A send that moves fewer than MinSendBytesPerSecond over SendWindowMs drops the connection.
inline constexpr int SendWindowMs = 30000;
inline constexpr int MinSendBytesPerSecond = 2048;

} // namespace devserver::limits

#pragma once

namespace engine {

// Gives SQLite an allocator that keeps freed blocks for reuse, once per process and before
// SQLite first starts. The system library is built without lookaside memory, so without this
// every preference set would cost a few mallocs on the game thread (the statement's registers
// and records); with it, a set in steady play reuses the blocks the last one freed. Answers
// false when SQLite had already started (its allocator is then left as it is).
bool InstallSqliteMemory();

// Blocks handed out by the C allocator for SQLite so far (for benchmarks).
long long SqliteMemoryMallocs();

}  // namespace engine

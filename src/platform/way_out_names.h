// Names a run makes beside an archive and must not leave behind: a new archive under
// its hidden name, a dot-lock while it is held. A signal that ends the run (the ones
// signal_chain.h names) and the end of a run for lack of memory remove them,
// and write the line noted with them, before the run ends; the code that made a name
// removes it on its ordinary ways out and then forgets it here. Only SIGKILL (or a
// lost machine) can leave one, and the next run removes such a leftover
// (hidden_names.h).
#pragma once

namespace cvx {

// Up to this many at once: a new archive, its lock and the lock's own making.
constexpr int way_out_slots = 8;

// Notes a host path to remove (nullptr or "": none) and a line for standard error
// (nullptr or "": none, else its whole text with the line end) on a way out that
// runs no other code; the slot, or -1 when every slot is taken or the path too long.
int remove_on_way_out(const char* path, const char* line = nullptr);
// The path of a slot changes (the same line stays): a file got its hidden name.
void set_way_out_path(int slot, const char* path);
// The slot's name was removed, or is wanted after all; -1 is no slot.
void forget_on_way_out(int slot);
// Removes every name noted and writes their lines; async-signal-safe. For the end
// of a run that runs no handler of its own (out of memory).
void remove_way_out_names();

}  // namespace cvx

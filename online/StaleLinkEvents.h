#pragma once

namespace korvalin {

/// Removes the pacing events that links of programs no longer running left behind (a program
/// killed, or ended by a signal before it stopped its link). A link's event names begin
/// "kv<process id>-<link number>-"; only names of this user whose process has gone are removed.
/// The shared names are files of /dev/shm on Linux. Returns how many were removed.
int RemoveStaleLinkEvents();

}  // namespace korvalin

#pragma once

// Steering the stand-in core from tests and from out-of-process runs.
//
// TavrinStubControl(json) takes one command object and returns a JSON text (release it with
// TavrinFreeString): {"ok":true, ...} or {"ok":false,"error":"..."}. Control results are not
// counted by the string counters. Commands, by "cmd":
//
//   {"cmd":"reset"}
//       Stops the tunnel, drops scripts, holds (held calls go on), queued stats, the state word,
//       the policy bundle, the verify key override, probe and speed-test settings, recorded
//       settings, the journal and the string counters.
//   {"cmd":"script","export":"TavrinStartTunnel","steps":[STEP...],"repeat":false}
//       Appends steps for the next calls of that export, one step per call. STEP is an object
//       with at most one result: {"text":"..."} (any UTF-8, e.g. Cyrillic), {"hex":"c328"} (raw
//       bytes, e.g. malformed UTF-8), {"null":true} (a null pointer), {"int":1} (the int32
//       export); plus an optional "delay_ms". A step without a result delays and then runs the
//       export's own behaviour. With "repeat":true the last step stays for every later call.
//       A step with a result replaces the export's behaviour entirely (a scripted start opens
//       nothing).
//   {"cmd":"clear_script","export":"..."}
//   {"cmd":"hold","export":"..."} / {"cmd":"release","export":"..."}
//       A held export blocks each caller (its worker) until released; other exports go on.
//       "status" shows how many calls wait.
//   {"cmd":"set_connection_state","state":"reconnecting"}   ("state":null restores the real word)
//       The word of TavrinGetConnectionState and of the stats frames' conn_state/connected.
//   {"cmd":"queue_stats","frames":[{...}, "[]", "raw text"]}
//       Frames TavrinGetStats returns in order before its own behaviour; an object or array is
//       returned as its compact JSON, a string as the raw text itself.
//   {"cmd":"external_stop"}
//       The tunnel drops as if the core lost it.
//   {"cmd":"external_start","config":{...},"desktop":false}
//       A tunnel starts as if the core adopted one ("config" as object or JSON text).
//   {"cmd":"set_policy","bundle":{"active":true,"reason":"","categories":[{"code":"ads",...}],
//                                 "rules":{"ads":[...]}}}
//       A category switch answers "unknown policy category: <code>" for a code the bundle does
//       not list; an accepted switch shows in the status as the category's "user_override" (and
//       "enabled").
//   {"cmd":"set_verify_key","key":"<base64url Ed25519 public key>"}   ("key":null: the default)
//   {"cmd":"set_kill_switch_error","error":"..."}   (a kill switch then reports not armed)
//   {"cmd":"set_probe_timeout_ms","ms":300}
//   {"cmd":"set_speed_test","ms_per_second":20,"download_mbps":200}
//       The in-process speed-test endpoint at 198.18.0.1 (ports 1 download, 2 upload, 3 echo),
//       reached through the relay: how long one header second lasts, and the download rate.
//   {"cmd":"set_main_thread"}
//       The calling thread is the client's main thread from now on.
//   {"cmd":"journal"} -> {"ok":true,"calls":[{"seq","export","args":[...],"thread","main"}]}
//       Every export call so far (the newest 10000); secrets (pre-shared keys, tokens,
//       passwords) read "***".
//   {"cmd":"clear_journal"}
//   {"cmd":"counters"} -> {"ok":true,"returned","freed","outstanding","unknown_frees"}
//   {"cmd":"status"} -> {"ok":true,"state":{recorded settings...},"waiting":{export:n},
//                        "scripted":{export:n}}
//
// Control file: when TAVRIN_STUB_CONTROL_FILE names a file, the stand-in reads commands from it,
// one JSON object per line, whenever an export is called and the file has changed. Lines appended
// to what was already read are applied alone; a file rewritten otherwise is applied from its first
// line. Blank lines and lines starting with "#" are skipped.

#include "tavrin_core_api.h"

extern "C" {
TAVRIN_EXPORT char *TavrinStubControl(const char *commandJson);
}

# Deployment values compiled into the client. The defaults point at the simulated control plane on
# loopback (see sim/control_plane), so a fresh checkout runs end to end on one machine.
set(TAVRIN_BUILD_VERSION "0.3.10+4b0de77" CACHE STRING "Build version text; the part before '+' is the app version")
set(TAVRIN_DEFAULT_SERVER_URL "http://127.0.0.1:18080/api" CACHE STRING "Built-in control-plane base URL")
set(TAVRIN_SERVER_FRONTS "http://127.0.0.1:18081" CACHE STRING "Built-in control-plane fronts, comma-separated")
set(TAVRIN_NODE_DISCOVERY_URL "" CACHE STRING "Node discovery URL; empty derives it from the first front")
set(TAVRIN_POLICY_PUBLIC_KEY "bN2YsPXhVPiIl3ki3dmIfxCPPov_7y9tSb_D3hHjvkY" CACHE STRING "Policy service public key (base64url, 32 bytes)")
set(TAVRIN_SUPPORT_EMAIL "support@tavrin.test" CACHE STRING "Built-in brand's support e-mail address")
set(TAVRIN_SIGNUP_PROOF_KEY "670cdd13d88bc8b6ea887357853c6dd6f1b386fd718b1e3991d1ee9a99148174" CACHE STRING "Signup proof key (64 hex characters)")
# Verifying half of the key that signs account configurations; the core checks signatures with it.
set(TAVRIN_CONFIG_VERIFY_KEY "dRG2Tvvve-TVG_bNFpwFxkQYhilkyY4YffWmbQ6TlMI" CACHE STRING "Config signature verifying key (base64url Ed25519 public key)")
# Signing half, used only by the simulated control plane and tests; never compiled into the client.
set(TAVRIN_SIM_CONFIG_SIGNING_KEY "ehff9_uZSVtfnPl4jJLrxsi4d-6XaCCyf0xi0QflSyw" CACHE STRING "Simulator-only Ed25519 signing seed (base64url)")

set(_tavrin_build_settings_h ${CMAKE_BINARY_DIR}/generated/tavrin_build_settings.h)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavrin_build_settings.h.in ${_tavrin_build_settings_h} @ONLY)
add_library(tavrin_build_settings INTERFACE)
target_include_directories(tavrin_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)

# AUTOMOC reruns when a listfile of the target's directory or a source it saw last time changes.
# A source that a CONFIGURE_DEPENDS glob adds later regenerates the build without touching either,
# so moc would not run for a new Q_OBJECT header (undefined vtable at link time). Writing the
# source list into a listfile, rewritten only when the list changes, closes that gap.
function(tavrin_autogen_tracks_sources target)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.cmake)
    list(JOIN ARGN "\n# " listing)
    file(CONFIGURE OUTPUT ${stamp} CONTENT "# Sources of ${target}, for AUTOMOC:\n# ${listing}\n")
    include(${stamp})
endfunction()

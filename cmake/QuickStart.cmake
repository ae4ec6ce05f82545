# kv_quick_start(TARGET): a program that starts in less time: no shared
# library that the program does not use, and with KV_STATIC_RUNTIME the C++
# runtime linked in, so that the loader binds fewer symbols at start. The
# static runtime is for a local build only: a package's programs must take
# the system's libstdc++ and its security fixes, so debian/rules turns it
# off. Left out under the sanitizers, which bring their own runtime.
option(KV_STATIC_RUNTIME "Link libstdc++ and libgcc into the programs (local builds only)" OFF)
function(kv_quick_start target)
  if(NOT KV_SANITIZE)
    target_link_options(${target} PRIVATE LINKER:--as-needed)
    if(KV_STATIC_RUNTIME)
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
endfunction()

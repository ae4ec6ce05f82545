# kv_quick_start(TARGET): a program that starts in less time. The C++ runtime
# linked in, so that the loader binds fewer symbols at start, and no shared
# library that the program does not use. Left out under the sanitizers,
# which bring their own runtime.
function(kv_quick_start target)
  if(NOT KV_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:--as-needed)
  endif()
endfunction()

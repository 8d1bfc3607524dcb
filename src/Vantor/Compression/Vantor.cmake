# The codecs beneath Vantor::Compression: the LZMA SDK glue and the FastLZ codec.
foreach(dep IN ITEMS lzma_sdk fastlz)
  if(TARGET ${dep})
    target_link_libraries(vantor PRIVATE ${dep})
  endif()
endforeach()

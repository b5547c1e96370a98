if(QZ_FIXTURE_ALLOW)
  qz_layers_allow(qz_fixture_lower qz_fixture_upper)
endif()

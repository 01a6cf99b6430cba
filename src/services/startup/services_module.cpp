// services module

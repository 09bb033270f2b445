# Sources and tests of this service.

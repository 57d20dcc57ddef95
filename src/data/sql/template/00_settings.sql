-- Settings of the shop database itself.
SET client_min_messages = warning;
